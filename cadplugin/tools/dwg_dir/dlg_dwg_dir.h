// CDlgDwgDir: the modeless window 29272 "生成图纸目录". The directory is held as rows of a
// data-entry grid, grouped into books shown as tabs under it (a tab shows the rows of its
// book); rows come from the product-area data file, sorted into books, or from a CSV file
// that a spreadsheet may edit. "图纸目录生成" lays the rows out on sheets from the two
// template drawings and hands the saved drawing on.
//
// The window keeps the whole directory in its table; the grid shows the active book's rows
// and writes every edit back into the table at once.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/dwg_dir/book_tab_strip.h"
#include "cadplugin/tools/dwg_dir/directory_table.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"
#include "cadplugin/tools/easy_input/easy_input_grid_ctrl.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_DWG_DIR = 29272;
inline constexpr int IDC_DWG_DIR_PLACEHOLDER = 40011;
inline constexpr int IDC_DWG_DIR_GRID = 191;
inline constexpr int IDC_DWG_DIR_TABS = 192;
inline constexpr int IDC_DWG_DIR_EXTRACT = 29407;
inline constexpr int IDC_DWG_DIR_CLEAR = 29408;
inline constexpr int IDC_DWG_DIR_EDIT_IN_EXCEL = 29411;
inline constexpr int IDC_DWG_DIR_IMPORT = 29413;
inline constexpr int IDC_DWG_DIR_BOOKS = 29414;
// Books beyond this many keep their rows but get no tab.
inline constexpr int kMaxBookTabs = 30;
// Tab i owns the empty page window of id kFirstBookPageId + i (193 to 222).
inline constexpr int kFirstBookPageId = 193;

void RegisterDwgDirTemplate();

// What the window needs from around it: the files of the plug-in folder and the user's
// temporary folder, the settings of the command's run, and the generation.
struct DwgDirContext {
  std::filesystem::path pluginFolder;
  std::filesystem::path tempFolder;
  DwgDirSettings settings;
  std::string argument1, argument2;
  // The host whose resource handle the books dialog takes; it outlives the window. None:
  // the dialog runs as it is (a window made outside the plug-in).
  platform::cad::Host* host = nullptr;
};

class CDlgDwgDir : public platform::ui::Dialog, public CToolWindow {
 public:
  // Generates the sheets of the window's directory; set by the command.
  using Generate = std::function<void(CDlgDwgDir&)>;

  explicit CDlgDwgDir(DwgDirContext context, platform::ui::Hwnd parent = platform::ui::kNoWindow);

  void set_generate(Generate generate) { generate_ = std::move(generate); }
  const DwgDirContext& context() const { return context_; }
  CEasyInputGridCtrl& grid() { return *grid_; }
  CBookTabStrip& tabs() { return tabs_; }
  // The whole directory with its books, the edits of the grid included.
  const DirectoryTable& table() const { return table_; }
  const std::filesystem::path& csv_path() const { return csv_path_; }

  // The operations of the buttons.
  void ExtractProductData();
  bool ExportCsv(const std::filesystem::path& path);
  bool LoadCsv();
  void OnClearData();
  void OnEditInExcel();
  void OnImportCsv();
  void OnCloseDialog();
  void OnTabChanged(int tab);
  // "分册及专业模板管理": the books dialog, modal, with the plug-in's resources current.
  void OnBookTemplates();

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  void on_cancel() override;
  bool on_command(int id, int notice) override;
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  void ShowTable(DirectoryTable table);
  void RebuildTabs();
  void ShowActiveBook();
  bool ReadCsvFile(const std::filesystem::path& path);
  // The open dialog of a CSV file, offering the CSV path.
  std::optional<std::filesystem::path> ChooseCsvFile();

  DwgDirContext context_;
  std::vector<DwgDirItem> shown_;
  DirectoryTable table_;
  std::unique_ptr<CEasyInputGridCtrl> grid_;
  CBookTabStrip tabs_;
  std::array<platform::ui::Control, kMaxBookTabs> pages_;  // the tabs' empty pages
  std::string filter_;  // the book whose rows the grid shows; empty: every row
  std::filesystem::path csv_path_;
  Generate generate_;
};

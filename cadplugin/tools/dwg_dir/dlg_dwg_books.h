// CDlgDwgBooks: dialog 29274 "分册管理", the books of the project in a data-entry grid: the
// book's name, then for every specialty a check (the book takes it) and its drawing-number
// range. "保存并关闭" checks every row and writes [BookData]; a new specialty order is
// saved at once and the grid rebuilt in it; "关闭" discards the edits.
// Thread: the host's UI thread, modal.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/book_settings.h"
#include "cadplugin/tools/easy_input/easy_input_grid_ctrl.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_DWG_BOOKS = 29274;
inline constexpr int IDC_DWG_BOOKS_PLACEHOLDER = 40011;
inline constexpr int IDC_DWG_BOOKS_GRID = 191;
inline constexpr int IDC_DWG_BOOKS_CHECK_ALL = 40043;
inline constexpr int IDC_DWG_BOOKS_SORT = 40041;
inline constexpr int IDC_DWG_BOOKS_NEW = 39267;
inline constexpr int IDC_DWG_BOOKS_DELETE = 39239;

void RegisterDwgBooksTemplate();

class CDlgDwgBooks : public platform::ui::Dialog {
 public:
  CDlgDwgBooks(std::filesystem::path ini_file, std::string prj_code, DwgDirSettings settings,
               platform::ui::Hwnd parent = platform::ui::kNoWindow);

  CEasyInputGridCtrl& grid() { return *grid_; }
  // The grid's books as they stand.
  BookSheet SheetFromGrid() const;

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void MakeGrid();
  void LoadBooks();
  void ShowSheet(const BookSheet& sheet);
  void AddBookRow(const BookRow& book);
  void OnNewBook();
  void OnDeleteBook();
  void OnSortSpecialties();
  void OnCheckAll();

  std::filesystem::path ini_file_;
  std::string prj_code_;
  DwgDirSettings settings_;
  std::vector<std::string> specialties_;
  // Made anew for every change of the columns: the kit's grid cannot remove a column.
  std::unique_ptr<CEasyInputGridCtrl> grid_;
};

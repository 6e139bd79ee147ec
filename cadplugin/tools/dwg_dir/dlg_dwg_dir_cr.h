// CDlgDwgDirCr: dialog 29273 "图纸目录编辑工具", a list of drawing frames (project item,
// drawing name, drawing number, sheet size, page count) with a book choice above it. It
// shows the lists it is given; "删除选中项" removes the selected row, and "保存并关闭" copies
// the remaining rows and the chosen book into the lists. The command AcorelGetDwgDir opens
// it empty and reads nothing back.
// Thread: the host's UI thread, modal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cadplugin/tools/easy_input/easy_input_grid_ctrl.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_DWG_DIR_CR = 29273;
inline constexpr int IDC_DWG_DIR_CR_PLACEHOLDER = 40011;
inline constexpr int IDC_DWG_DIR_CR_GRID = 191;
inline constexpr int IDC_DWG_DIR_CR_BOOK = 40037;
inline constexpr int IDC_DWG_DIR_CR_DELETE = 39239;

void RegisterDwgDirCrTemplate();

// The dialog's five parallel lists, its book names and its choice.
struct DwgFrameList {
  std::vector<std::string> projectItems, drawingNames, drawingNumbers, sheetSizes, pageCounts;
  std::vector<std::string> bookNames;
  std::string chosenBook;
  int chosenIndex = 0;
};

class CDlgDwgDirCr : public platform::ui::Dialog {
 public:
  explicit CDlgDwgDirCr(DwgFrameList& lists, platform::ui::Hwnd parent = platform::ui::kNoWindow);

  CEasyInputGridCtrl& grid() { return *grid_; }

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void FillRows(const std::vector<std::vector<std::string>>& rows);
  std::vector<std::vector<std::string>> GridRows() const;

  DwgFrameList& lists_;
  // Made anew when a row is removed: the kit's grid removes none.
  std::unique_ptr<CEasyInputGridCtrl> grid_;
};

// The command AcorelGetDwgDir: the dialog with the plug-in's resources current.
void CmdAcorelGetDwgDir();

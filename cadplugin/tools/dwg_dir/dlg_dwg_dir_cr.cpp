/*
 * Turns five parallel string lists into the rows of an editable grid and back again. Opening the
 * dialog transposes the lists into rows and FillRows builds a grid from them; GridRows reads the
 * cells back, and both deletion and saving start from that reading. The grid is therefore the
 * working copy: the caller's lists stay untouched until on_ok replaces their contents, so
 * cancelling discards any deletions. FillRows has to run before anything reads the grid, because
 * it is what creates it.
 */
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir_cr.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

struct FrameColumn {
  const char* title;
  int widthPx;
};
// The column order is also the order of the list arrays in on_init_dialog and on_ok. Cells are
// matched to lists by index alone, so all three must change together.
constexpr FrameColumn kFrameColumns[] = {
    {"项目", 100}, {"图纸名称", 300}, {"图纸编号", 160}, {"图幅", 50}, {"页数", 50}};

ui::DialogTemplate DwgDirCrTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  ui::DialogTemplate dialog;
  dialog.caption = "图纸目录编辑工具";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 531, 296};
  // The placeholder Static lacks WS_VISIBLE: it only marks the rectangle that FillRows gives to
  // the grid.
  dialog.controls = {
      {"Static", "选择分册名称：", -1, win::WS_CHILD | win::WS_VISIBLE, ui::DluRect{7, 9, 60, 10}},
      {"ComboBox", "", IDC_DWG_DIR_CR_BOOK, child | ui::CBS_DROPDOWNLIST,
       ui::DluRect{70, 7, 150, 100}},
      {"Static", "", IDC_DWG_DIR_CR_PLACEHOLDER, win::WS_CHILD, ui::DluRect{7, 25, 517, 240}},
      {"Button", "删除选中项", IDC_DWG_DIR_CR_DELETE, child, ui::DluRect{7, 274, 60, 14}},
      {"Button", "保存并关闭", ui::IDOK, child | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{397, 274, 60, 14}},
      {"Button", "关闭", ui::IDCANCEL, child, ui::DluRect{464, 274, 60, 14}},
  };
  return dialog;
}

}  // namespace

// Every construction of the dialog calls this, so the lookup keeps the template from being
// registered a second time.
void RegisterDwgDirCrTemplate() {
  if (!ui::find_dialog(IDD_DWG_DIR_CR))
    ui::register_dialog(IDD_DWG_DIR_CR, DwgDirCrTemplate());
}

// The comma expression registers the template before the base class receives its id. The lists are
// held by reference and must outlive the dialog.
CDlgDwgDirCr::CDlgDwgDirCr(DwgFrameList& lists, ui::Hwnd parent)
    : Dialog((RegisterDwgDirCrTemplate(), IDD_DWG_DIR_CR), parent), lists_(lists) {}

bool CDlgDwgDirCr::on_init_dialog() {
  Dialog::on_init_dialog();
  if (auto* books = item_as<ui::ComboBox>(IDC_DWG_DIR_CR_BOOK)) {
    for (const std::string& name : lists_.bookNames)
      books->add_string(name);
    books->set_cur_sel(0);
  }
  // Every list must hold a cell for each drawing name; a shorter one leaves its cells empty.
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string>* lists[] = {&lists_.projectItems, &lists_.drawingNames,
                                             &lists_.drawingNumbers, &lists_.sheetSizes,
                                             &lists_.pageCounts};
  // The drawing names set the row count. With 3 names, a fourth entry in another list is not
  // shown, and on_ok drops it when it rewrites the lists.
  for (std::size_t r = 0; r < lists_.drawingNames.size(); ++r) {
    std::vector<std::string> row;
    for (const auto* list : lists)
      row.push_back(r < list->size() ? (*list)[r] : std::string());
    rows.push_back(std::move(row));
  }
  FillRows(rows);
  return true;
}

// Replaces the whole grid, so pointers to the former grid are dead after the call and its
// selection is gone.
void CDlgDwgDirCr::FillRows(const std::vector<std::vector<std::string>>& rows) {
  grid_ = std::make_unique<CEasyInputGridCtrl>();
  ui::Control* placeholder = item(IDC_DWG_DIR_CR_PLACEHOLDER);
  const ui::Rect at = placeholder ? placeholder->rect() : client_rect();
  // A grid without its window still holds the rows: OK hands the lists back as they were.
  (void)grid_->Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER, at, hwnd(),
                      IDC_DWG_DIR_CR_GRID);
  grid_->set_font(font());
  for (std::size_t c = 0; c < std::size(kFrameColumns); ++c) {
    // Cells to the left, titles centred over them.
    grid_->insert_column(static_cast<int>(c), kFrameColumns[c].title, kFrameColumns[c].widthPx);
    grid_->set_header_align(static_cast<int>(c), ui::GridAlign::kCenter);
  }
  for (const auto& cells : rows) {
    auto row = grid_->create_row(grid_->column_count());
    for (std::size_t c = 0; c < cells.size() && c < std::size(kFrameColumns); ++c)
      row->item(static_cast<int>(c))->set_text(cells[c]);
    grid_->add_row(std::move(row));
  }
}

// Gives one entry per grid column for each row, in row order; on_ok relies on that when it indexes
// the cells by list.
std::vector<std::vector<std::string>> CDlgDwgDirCr::GridRows() const {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < grid_->row_count(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid_->column_count(); ++c)
      cells.push_back(grid_->row(r)->item(c)->text());
    rows.push_back(std::move(cells));
  }
  return rows;
}

void CDlgDwgDirCr::on_ok() {
  // Returning without end_dialog keeps the dialog open and leaves the lists as they were.
  if (grid_->row_count() == 0) {
    ShowInfoMsg("没有任何添加的图幅！");
    return;
  }
  auto* books = item_as<ui::ComboBox>(IDC_DWG_DIR_CR_BOOK);
  // A negative selection is stored as it is and goes with an empty chosenBook.
  lists_.chosenIndex = books ? books->cur_sel() : 0;
  lists_.chosenBook =
      books && books->cur_sel() >= 0 ? books->item_text(books->cur_sel()) : std::string();
  std::vector<std::string>* lists[] = {&lists_.projectItems, &lists_.drawingNames,
                                       &lists_.drawingNumbers, &lists_.sheetSizes,
                                       &lists_.pageCounts};
  // Rows are appended below, so the old entries must go first. Afterwards the five lists have
  // equal lengths, even if they differed before.
  for (auto* list : lists)
    list->clear();
  for (const auto& cells : GridRows())
    for (std::size_t c = 0; c < std::size(lists); ++c)
      lists[c]->push_back(cells[c]);
  end_dialog(ui::IDOK);
}

bool CDlgDwgDirCr::on_command(int id, int notice) {
  if (id != IDC_DWG_DIR_CR_DELETE || notice != ui::BN_CLICKED)
    return false;
  // The grid gives its selection as a row, while the erase needs an index into the copy from
  // GridRows. With nothing selected the index stays -1 and the click changes nothing, though it
  // still counts as handled.
  int selected = -1;
  for (int r = 0; r < grid_->row_count(); ++r)
    if (grid_->row(r) == grid_->selected_row())
      selected = r;
  if (selected >= 0) {
    auto rows = GridRows();
    rows.erase(rows.begin() + selected);
    FillRows(rows);
  }
  return true;
}

void CmdAcorelGetDwgDir() {
  CAcorelModule* module = Acorel();
  if (module == nullptr)
    return;
  // Declared before the dialog and so destroyed after it: the bracket spans the dialog's whole
  // life.
  CModuleResourceBracket resources(module->host);
  DwgFrameList lists;
  CDlgDwgDirCr dialog(lists, module->host.main_window());
  (void)dialog.do_modal();  // the command only shows the frames: nothing reads the lists
}

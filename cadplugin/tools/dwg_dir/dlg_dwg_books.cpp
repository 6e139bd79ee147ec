/*
 * Edits a project's books in a grid whose columns depend on the list of specialties. Opening loads
 * a sheet from the settings file, ShowSheet turns a sheet into a new grid, and SheetFromGrid reads
 * the edits back, so deleting a book goes from grid to sheet to new grid. Column 0 holds the name,
 * and specialty j owns column 2j+1 for its check and 2j+2 for its range, which is why specialties_
 * has to match the columns on screen. OK saves after a check, while a changed specialty order is
 * saved at once.
 */
#include "cadplugin/tools/dwg_dir/dlg_dwg_books.h"

#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/tools/dwg_dir/dlg_book_sort.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr int kNameWidthPx = 160;
constexpr int kCheckWidthPx = 25;
constexpr int kRangeWidthPx = 120;

ui::DialogTemplate DwgBooksTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  ui::DialogTemplate dialog;
  dialog.caption = "分册管理";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 564, 293};
  dialog.controls = {
      {"Static",
       "分册列表（备注：图号范围分割符使用~，如A10~A12；项目负责人包含总说明，请排序到最靠前）", -1,
       win::WS_CHILD | win::WS_VISIBLE, ui::DluRect{7, 7, 420, 10}},
      {"Static", "", IDC_DWG_BOOKS_PLACEHOLDER, win::WS_CHILD, ui::DluRect{7, 20, 550, 245}},
      {"Button", "全选/全不选当前分册专业", IDC_DWG_BOOKS_CHECK_ALL, child | ui::BS_AUTOCHECKBOX,
       ui::DluRect{7, 272, 110, 12}},
      {"Button", "专业排序", IDC_DWG_BOOKS_SORT, child, ui::DluRect{200, 271, 60, 14}},
      {"Button", "增加新分册", IDC_DWG_BOOKS_NEW, child, ui::DluRect{266, 271, 60, 14}},
      {"Button", "删除选中分册", IDC_DWG_BOOKS_DELETE, child, ui::DluRect{332, 271, 60, 14}},
      {"Button", "保存并关闭", ui::IDOK, child | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{430, 271, 60, 14}},
      {"Button", "关闭", ui::IDCANCEL, child, ui::DluRect{497, 271, 60, 14}},
  };
  return dialog;
}

// The grid gives its selection as a row pointer, so the index is found by comparing addresses;
// with nothing selected no row matches and the result is -1.
int SelectedRowIndex(const ui::Grid& grid) {
  for (int r = 0; r < grid.row_count(); ++r)
    if (grid.row(r) == grid.selected_row())
      return r;
  return -1;
}

}  // namespace

void RegisterDwgBooksTemplate() {
  if (!ui::find_dialog(IDD_DWG_BOOKS))
    ui::register_dialog(IDD_DWG_BOOKS, DwgBooksTemplate());
}

CDlgDwgBooks::CDlgDwgBooks(std::filesystem::path ini_file, std::string prj_code,
                           DwgDirSettings settings, ui::Hwnd parent)
    : Dialog((RegisterDwgBooksTemplate(), IDD_DWG_BOOKS), parent),
      ini_file_(std::move(ini_file)),
      prj_code_(std::move(prj_code)),
      settings_(std::move(settings)) {}

bool CDlgDwgBooks::on_init_dialog() {
  Dialog::on_init_dialog();
  LoadBooks();
  return true;
}

void CDlgDwgBooks::MakeGrid() {
  // Replacing the pointer destroys the previous grid with its rows and edits, so whatever must
  // survive has to be read through SheetFromGrid first.
  grid_ = std::make_unique<CEasyInputGridCtrl>();
  ui::Control* placeholder = item(IDC_DWG_BOOKS_PLACEHOLDER);
  ui::Rect at = placeholder ? placeholder->rect() : client_rect();
  // A grid that cannot be made leaves the dialog without books; its buttons find no rows.
  (void)grid_->Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER, at, hwnd(),
                      IDC_DWG_BOOKS_GRID);
  grid_->set_font(font());
}

void CDlgDwgBooks::LoadBooks() {
  ShowSheet(LoadBookSheet(ini_file_, prj_code_, settings_));
}

void CDlgDwgBooks::ShowSheet(const BookSheet& sheet) {
  MakeGrid();
  specialties_ = sheet.specialties;
  grid_->insert_column(0, "分册名称", kNameWidthPx, ui::GridAlign::kLeft);
  for (std::size_t j = 0; j < specialties_.size(); ++j) {
    // Specialties 0 and 1 put their checks in columns 1 and 3 and their ranges in 2 and 4; three
    // specialties make seven columns with the name.
    const int at = static_cast<int>(2 * j + 1);
    grid_->insert_column(at, "", kCheckWidthPx, ui::GridAlign::kCenter);
    grid_->insert_column(at + 1, specialties_[j], kRangeWidthPx, ui::GridAlign::kCenter);
  }
  for (const BookRow& book : sheet.books)
    AddBookRow(book);
}

void CDlgDwgBooks::AddBookRow(const BookRow& book) {
  auto row = grid_->create_row(grid_->column_count());
  row->item(0)->set_text(book.name);
  for (std::size_t j = 0; j < specialties_.size(); ++j) {
    const int at = static_cast<int>(2 * j + 1);
    // A book may carry fewer checks or ranges than there are specialties; the gaps are shown
    // unticked and blank.
    row->replace_item(at, ui::GridItem::make_check(j < book.checks.size() && book.checks[j]));
    row->item(at + 1)->set_text(j < book.ranges.size() ? book.ranges[j] : std::string());
  }
  grid_->add_row(std::move(row));
}

BookSheet CDlgDwgBooks::SheetFromGrid() const {
  BookSheet sheet;
  sheet.specialties = specialties_;
  if (!grid_)
    return sheet;
  for (int r = 0; r < grid_->row_count(); ++r) {
    const ui::GridRow* row = grid_->row(r);
    BookRow book;
    book.name = row->item(0) ? row->item(0)->text() : std::string();
    for (std::size_t j = 0; j < specialties_.size(); ++j) {
      const ui::GridItem* check = row->item(static_cast<int>(2 * j + 1));
      const ui::GridItem* range = row->item(static_cast<int>(2 * j + 2));
      // A missing cell still adds an entry, so both vectors stay parallel to sheet.specialties.
      book.checks.push_back(check && check->checked());
      book.ranges.push_back(range ? range->text() : std::string());
    }
    sheet.books.push_back(std::move(book));
  }
  return sheet;
}

void CDlgDwgBooks::OnNewBook() {
  // The columns do not change, so the row joins the existing grid and edits in the other rows stay
  // in place.
  AddBookRow(BookRow{"", std::vector<bool>(specialties_.size(), true),
                     std::vector<std::string>(specialties_.size())});
}

void CDlgDwgBooks::OnDeleteBook() {
  const int selected = SelectedRowIndex(*grid_);
  if (selected < 0)
    return;
  // SheetFromGrid keeps the grid's row order, so the selected index also addresses sheet.books.
  // Unsaved edits of the remaining rows travel through the sheet into the new grid.
  BookSheet sheet = SheetFromGrid();
  sheet.books.erase(sheet.books.begin() + selected);
  ShowSheet(sheet);
}

void CDlgDwgBooks::OnSortSpecialties() {
  if (specialties_.empty())
    return;
  // The sort dialog writes into this copy, so comparing it with specialties_ afterwards tells
  // whether anything moved.
  std::vector<std::string> order = specialties_;
  CDlgBookSort sort(order, hwnd());
  if (sort.do_modal() != ui::IDOK || order == specialties_)
    return;
  // Each book's checks and ranges follow their specialties into the new order.
  BookSheet before = SheetFromGrid();
  BookSheet sorted{order, {}};
  for (const BookRow& book : before.books) {
    BookRow moved{book.name, {}, {}};
    // Finds each specialty's old position by name: going from 建筑,结构,电气 to 电气,建筑,结构 reads the old
    // positions 2, 0, 1, so the checks 1,0,1 become 1,1,0.
    for (const std::string& specialty : order) {
      std::size_t j = 0;
      while (j < before.specialties.size() && before.specialties[j] != specialty)
        ++j;
      moved.checks.push_back(j < book.checks.size() && book.checks[j]);
      moved.ranges.push_back(j < book.ranges.size() ? book.ranges[j] : std::string());
    }
    sorted.books.push_back(std::move(moved));
  }
  // The grid and specialties_ are untouched up to here, so a failed save leaves the window in the
  // old order with its edits.
  if (!SaveBookSheet(ini_file_, prj_code_, sorted).ok()) {
    ShowInfoMsg("分册设置保存失败！");
    return;
  }
  LoadBooks();
}

void CDlgDwgBooks::OnCheckAll() {
  ui::GridRow* row = grid_->selected_row();
  auto* box = item_as<ui::Button>(IDC_DWG_BOOKS_CHECK_ALL);
  if (!row || !box)
    return;
  // An auto check box has already flipped when its click arrives, so its state is the one wanted
  // for the row.
  const bool on = box->check() == ui::BST_CHECKED;
  for (std::size_t j = 0; j < specialties_.size(); ++j) {
    const int at = static_cast<int>(2 * j + 1);
    if (row->item(at) && row->item(at)->checked() != on)
      row->replace_item(at, ui::GridItem::make_check(on));
  }
  grid_->invalidate();
}

void CDlgDwgBooks::on_ok() {
  BookSheet sheet = SheetFromGrid();
  // Both refusals return before end_dialog, so the window stays open with the edits for another
  // try.
  if (std::string message = CheckBookSheet(sheet); !message.empty()) {
    ShowInfoMsg(message);
    return;
  }
  if (!SaveBookSheet(ini_file_, prj_code_, sheet).ok()) {
    ShowInfoMsg("分册设置保存失败！");
    return;
  }
  end_dialog(ui::IDOK);
}

bool CDlgDwgBooks::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_DWG_BOOKS_NEW:
      OnNewBook();
      return true;
    case IDC_DWG_BOOKS_DELETE:
      OnDeleteBook();
      return true;
    case IDC_DWG_BOOKS_SORT:
      OnSortSpecialties();
      return true;
    case IDC_DWG_BOOKS_CHECK_ALL:
      OnCheckAll();
      return true;
    default:
      return false;
  }
}

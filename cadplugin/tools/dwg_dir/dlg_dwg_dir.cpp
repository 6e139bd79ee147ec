/*
 * Shows a drawing directory in a grid with tabs for its books, fills it from a CSV file or from
 * extracted product data, and writes it back as CSV. table_ holds all the rows, while the grid
 * displays those that pass filter_; each grid row carries its index in table_, so an edit reaches
 * the right row. New data reaches the screen through ShowTable, which rebuilds the tabs and
 * refills the grid. csv_path_ follows the file last chosen or extracted, and closing writes a
 * table with rows there. OK hands the dialog to the generate_ callback.
 */
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"

#include <system_error>

#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/row_images.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/tools/dwg_dir/book_settings.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_books.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"
#include "cadplugin/tools/dwg_dir/product_data.h"
#include "platform/fs/whole_file.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr const char* kCsvName = "DwgDir.csv";
constexpr const char* kCsvFilter = "图纸目录CSV数据文件(*.csv)|*.csv||";
// The tab strip lies under the grid, from 4 pixels above its bottom to 19 below.
constexpr int kTabsAbovePx = 4;
constexpr int kTabsBelowPx = 19;

ui::DialogTemplate DwgDirTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  ui::DialogTemplate dialog;
  dialog.caption = "生成图纸目录";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU;
  dialog.rect = ui::DluRect{0, 0, 587, 350};
  // The move and new buttons lack WS_VISIBLE and so start hidden; they share their place with the
  // EXCEL and import buttons, and showing them would need a new layout.
  dialog.controls = {
      {"Static", "图纸目录列表：", -1, win::WS_CHILD | win::WS_VISIBLE, ui::DluRect{7, 7, 80, 10}},
      {"Static", "", IDC_DWG_DIR_PLACEHOLDER, win::WS_CHILD, ui::DluRect{7, 20, 573, 290}},
      {"Button", "提取成品区图纸目录数据", IDC_DWG_DIR_EXTRACT, child, ui::DluRect{7, 327, 95, 14}},
      {"Button", "清空当前数据", IDC_DWG_DIR_CLEAR, child, ui::DluRect{106, 327, 60, 14}},
      {"Button", "<<上移", 29409, win::WS_CHILD, ui::DluRect{170, 327, 40, 14}},
      {"Button", "下移>>", 29410, win::WS_CHILD, ui::DluRect{214, 327, 40, 14}},
      {"Button", "+ 新建", 29412, win::WS_CHILD, ui::DluRect{258, 327, 40, 14}},
      {"Button", "EXCEL编辑当前图纸目录", IDC_DWG_DIR_EDIT_IN_EXCEL, child,
       ui::DluRect{170, 327, 90, 14}},
      {"Button", "导入EXCEL图纸目录数据", IDC_DWG_DIR_IMPORT, child, ui::DluRect{264, 327, 90, 14}},
      {"Button", "分册及专业模板管理", IDC_DWG_DIR_BOOKS, child, ui::DluRect{358, 327, 80, 14}},
      {"Button", "图纸目录生成", ui::IDOK, child | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{456, 327, 60, 14}},
      {"Button", "关闭", ui::IDCANCEL, child, ui::DluRect{520, 327, 60, 14}},
  };
  return dialog;
}

// What a load left out, as the box says it (the file's path follows); empty: nothing.
std::string LeftOutText(const DirectoryTable& table) {
  std::string text;
  if (table.recordsSkipped > 0)
    text += "有" + std::to_string(table.recordsSkipped) + "行不是7或8项的图纸目录行，未读入。\n";
  if (table.rowsPastLimit > 0)
    text += "图纸目录最多" + std::to_string(kMaxDirectoryRows) + "行，其后的" +
            std::to_string(table.rowsPastLimit) + "行未读入。\n";
  return text.empty() ? text : text + "文件：";
}

}  // namespace

void RegisterDwgDirTemplate() {
  if (!ui::find_dialog(IDD_DWG_DIR))
    ui::register_dialog(IDD_DWG_DIR, DwgDirTemplate());
}

CDlgDwgDir::CDlgDwgDir(DwgDirContext context, ui::Hwnd parent)
    : Dialog((RegisterDwgDirTemplate(), IDD_DWG_DIR), parent),
      context_(std::move(context)),
      grid_(std::make_unique<CEasyInputGridCtrl>()) {}

bool CDlgDwgDir::on_init_dialog() {
  Dialog::on_init_dialog();
  ui::Control* placeholder = item(IDC_DWG_DIR_PLACEHOLDER);
  const ui::Rect at = placeholder ? placeholder->rect() : client_rect();
  if (grid_->Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER, at, hwnd(), IDC_DWG_DIR_GRID)
          .ok()) {
    grid_->set_font(font());
    grid_->set_image_list(RowImageList());
    grid_->set_change_handler([this](ui::GridItem& cell) {
      // The row's data is its index in table_, since under a tab's filter the grid position
      // differs: if a book's rows start at table row 10, its first grid row carries 10.
      const auto row = static_cast<std::size_t>(cell.row()->data());
      const auto column = static_cast<std::size_t>(cell.column());
      if (row < table_.rows.size() && column < table_.rows[row].size())
        table_.rows[row][column] = cell.text();
    });
  }
  // Measured from the placeholder's bottom: a bottom of 300 gives a strip from 296 to 319,
  // overlapping the grid's last 4 pixels.
  const ui::Rect strip{at.left, at.bottom - kTabsAbovePx, at.right, at.bottom + kTabsBelowPx};
  // A grid that cannot be made is tolerated above, but without the tab strip the dialog ends with
  // -1.
  if (!tabs_.Create(strip, hwnd(), IDC_DWG_DIR_TABS).ok()) {
    end_dialog(-1);
    return false;
  }
  tabs_.set_font(font());
  const std::vector<DwgDirItem> items = DirectoryItems(context_.settings);
  if (items.empty())
    return true;  // lists that do not fit: no columns, no tab, no CSV file
  // Grid columns, table cells and CSV titles all follow the order of shown_ by index, so it is set
  // here once and reused for each load.
  shown_ = ShownItems(items);
  for (std::size_t c = 0; c < shown_.size(); ++c) {
    const DwgDirItem& item = shown_[c];
    grid_->insert_column(static_cast<int>(c), item.title, item.width_px,
                         item.left ? ui::GridAlign::kLeft : ui::GridAlign::kCenter);
    grid_->set_header_align(static_cast<int>(c), ui::GridAlign::kCenter);
    // A width of 0 hides the column instead of leaving it out, so column numbers still match the
    // cells in table_.
    grid_->set_column_hidden(static_cast<int>(c), item.width_px == 0);
  }
  csv_path_ = context_.pluginFolder / kCsvName;
  table_.shownItems = shown_;
  table_.books = {DirectoryBook{kDefaultBookName, 0, 0}};
  RebuildTabs();
  return true;
}

void CDlgDwgDir::RebuildTabs() {
  // The page objects are reused, so their old windows have to go before create_control makes new
  // ones below.
  for (ui::Control& page : pages_) {
    if (page.hwnd() != ui::kNoWindow)
      (void)page.destroy();  // a page whose window went already needs nothing more
  }
  tabs_.RemoveAllTabs();
  // The pages hold nothing: they lie in the strip above its tabs, with no height.
  const ui::Rect pageRect{0, 0, tabs_.client_rect().right, 0};
  // Books beyond the size of pages_ get no tab; their rows stay in table_ and are still exported.
  for (std::size_t i = 0; i < table_.books.size() && i < pages_.size(); ++i) {
    ui::Control& page = pages_[i];
    const int id = kFirstBookPageId + static_cast<int>(i);
    const bool made =
        page.create_control("Static", "", win::WS_CHILD, pageRect, tabs_.hwnd(), id).ok();
    // A tab without its page still filters the grid.
    tabs_.AddTab(table_.books[i].name, made ? &page : nullptr);
  }
  tabs_.SetActiveTab(0);
  // With a single book the filter is empty, which RowShownInBook takes as showing all rows; from
  // two books on, the first tab's name filters.
  filter_ = table_.books.size() >= 2 ? table_.books[0].name : std::string();
  ShowActiveBook();
}

void CDlgDwgDir::ShowActiveBook() {
  grid_->remove_all();
  for (std::size_t r = 0; r < table_.rows.size(); ++r) {
    const std::vector<std::string>& cells = table_.rows[r];
    // A tab shows the rows of its own book, not those of books whose names hold its name.
    if (!RowShownInBook(cells, 0, filter_))
      continue;
    auto row = grid_->create_row(grid_->column_count());
    // Stops at the shorter of the grid's columns and the row's cells, so a short row leaves its
    // last columns unset.
    for (int c = 0; c < grid_->column_count() && static_cast<std::size_t>(c) < cells.size(); ++c)
      row->item(c)->set_text(cells[static_cast<std::size_t>(c)]);
    // Read back by the change handler. The index holds only as long as table_ keeps its rows, so
    // replacing the table must be followed by refilling the grid.
    row->set_data(r);
    grid_->add_row(std::move(row));
  }
  grid_->invalidate();
}

void CDlgDwgDir::ShowTable(DirectoryTable table) {
  table_ = std::move(table);
  // The emptied tables built in this class carry no shown items; without this line their next
  // export would have no titles.
  table_.shownItems = shown_;
  RebuildTabs();
}

void CDlgDwgDir::OnTabChanged(int tab) {
  // An index outside the tabs leaves the filter and the grid as they are.
  if (tab < 0 || tab >= tabs_.tab_count())
    return;
  ui::WaitCursor wait;
  filter_ = tabs_.tab_label(tab);
  ShowActiveBook();
}

bool CDlgDwgDir::ExportCsv(const std::filesystem::path& path) {
  // Formats table_ and not the grid, so rows hidden by the active tab are written too.
  return platform::fs::write_whole_file_atomically(path, FormatDirectoryCsv(table_)).ok();
}

bool CDlgDwgDir::ReadCsvFile(const std::filesystem::path& path) {
  std::error_code error;
  // The size is asked first so that an oversized file is refused before its bytes are read. A
  // failed query is not reported here but together with a failed read below.
  const auto size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxDirectoryCsvBytes) {
    ShowInfoMsg("文件超过16MB，未读入：" + path.string());
    return false;
  }
  platform::Result<std::string> bytes = platform::fs::read_whole_file(path);
  if (error || !bytes.ok()) {
    ShowInfoMsg("文件无法读取：" + path.string());
    return false;
  }
  DirectoryTable table = LoadDirectoryRecords(shown_, ParseCsvRecords(bytes.value()));
  // The text is made before the table is moved away, and shown after the new rows are on screen.
  const std::string left_out = LeftOutText(table);
  ShowTable(std::move(table));
  // A line that is no row is left out, as it always was, but never without a word.
  if (!left_out.empty())
    ShowInfoMsg(left_out + path.string());
  return true;
}

std::optional<std::filesystem::path> CDlgDwgDir::ChooseCsvFile() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.open = true;
  request.title = "打开";
  request.filter_text = kCsvFilter;
  request.filters = ui::parse_filter_text(kCsvFilter);
  request.initial_name = csv_path_.filename().string();
  request.initial_folder = csv_path_.parent_path().string();
  request.flags = ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY;
  auto chosen = ui::file_dialog(request);
  if (!chosen || chosen->empty())
    return std::nullopt;
  return std::filesystem::path(chosen->front());
}

bool CDlgDwgDir::LoadCsv() {
  std::error_code error;
  // An error while testing the path also gives false, so an empty or unreachable path leads to the
  // file chooser.
  if (!std::filesystem::is_regular_file(csv_path_, error)) {
    auto chosen = ChooseCsvFile();
    if (!chosen)
      return false;
    csv_path_ = *chosen;
  }
  // A file that cannot be read leaves an empty directory with the default book, not the previous
  // rows. The result is still true: false means that no file was chosen.
  if (!ReadCsvFile(csv_path_))
    ShowTable(LoadDirectoryRecords(shown_, {}));
  return true;
}

void CDlgDwgDir::ExtractProductData() {
  ui::WaitCursor wait;
  const ProductData data = ReadProductData(context_.pluginFolder / kProductDataIniName);
  const BookAssignments books = LoadBookAssignments(context_.pluginFolder / kDwgDirIniName);
  Extraction extracted =
      ExtractDirectory(data, context_.settings.prjCode, books, context_.settings, shown_);
  if (!extracted.message.empty()) {
    // With another project's code, or a count that is not positive, the present table stays and
    // the user just gets the message.
    if (data.prjCode == context_.settings.prjCode && data.count > 0) {
      // The book settings were read: the grid is emptied, one tab per configured book.
      DirectoryTable empty;
      for (const std::string& name : books.books)
        empty.books.push_back(DirectoryBook{name, 0, 0});
      ShowTable(std::move(empty));
    }
    ShowInfoMsg(extracted.message);
    return;
  }
  // Through the CSV file, so that the books follow the row order as a load gives them.
  csv_path_ = context_.tempFolder / kExtractedCsvName;
  // ExportCsv writes table_, so the extracted rows go in first; the load that follows replaces
  // them with what the file gives.
  table_ = std::move(extracted.table);
  if (!ExportCsv(csv_path_)) {
    ShowInfoMsg("图纸目录数据无法写入文件：" + csv_path_.string());
    // Makes the same trip through CSV text in memory, so the window shows what loading the file
    // would have given.
    ShowTable(LoadDirectoryRecords(shown_, ParseCsvRecords(FormatDirectoryCsv(table_))));
    return;
  }
  LoadCsv();
}

void CDlgDwgDir::OnClearData() {
  DirectoryTable empty;
  // csv_path_ and its file are left alone. Closing writes only a table that has rows, so closing
  // after this keeps the file's old contents.
  empty.books = {DirectoryBook{kDefaultBookName, 0, 0}};
  ShowTable(std::move(empty));
}

void CDlgDwgDir::OnEditInExcel() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.open = false;
  request.title = "另存为";
  request.filter_text = kCsvFilter;
  request.filters = ui::parse_filter_text(kCsvFilter);
  request.initial_name = csv_path_.filename().string();
  request.initial_folder = csv_path_.parent_path().string();
  request.flags = ui::OFN_OVERWRITEPROMPT | ui::OFN_PATHMUSTEXIST | ui::OFN_HIDEREADONLY;
  auto chosen = ui::file_dialog(request);
  if (!chosen || chosen->empty())
    return;
  // From here on closing writes to the chosen file, even when the export below fails.
  csv_path_ = chosen->front();
  if (!ExportCsv(csv_path_)) {
    ShowInfoMsg("图纸目录数据无法写入文件：" + csv_path_.string());
    return;
  }
  // The file is written: a program that does not open it leaves it where it was chosen.
  (void)platform::shell::shell_execute(
      platform::shell::ShellOpen{"open", csv_path_.string(), "", "", platform::shell::kShowNormal});
}

void CDlgDwgDir::OnImportCsv() {
  auto chosen = ChooseCsvFile();
  if (!chosen)
    return;
  // Set before LoadCsv, which reads this path and asks again if it is not a regular file.
  csv_path_ = *chosen;
  LoadCsv();
}

void CDlgDwgDir::OnCloseDialog() {
  // The directory lives on only in this file: a failed write must not go unnoticed.
  if (!table_.rows.empty() && !csv_path_.empty() && !ExportCsv(csv_path_))
    ShowInfoMsg("图纸目录数据无法写入文件：" + csv_path_.string());
  (void)destroy();  // the window goes whether or not it answers
}

void CDlgDwgDir::on_ok() {
  if (table_.rows.empty()) {
    ShowInfoMsg("没有数据信息，无法生成图纸目录！");
    return;
  }
  // Without a callback, OK does no more than check for rows; the window is not ended here in
  // either case.
  if (generate_)
    generate_(*this);
}

void CDlgDwgDir::on_cancel() {
  // Cancelling is the normal way to close: the edits are written to the CSV file, not dropped.
  OnCloseDialog();
}

bool CDlgDwgDir::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_DWG_DIR_EXTRACT:
      ExtractProductData();
      return true;
    case IDC_DWG_DIR_CLEAR:
      OnClearData();
      return true;
    case IDC_DWG_DIR_EDIT_IN_EXCEL:
      OnEditInExcel();
      return true;
    case IDC_DWG_DIR_IMPORT:
      OnImportCsv();
      return true;
    case IDC_DWG_DIR_BOOKS:
      OnBookTemplates();
      return true;
    default:
      return false;
  }
}

void CDlgDwgDir::OnBookTemplates() {
  // The window outlives the command that made it: the books dialog takes the plug-in's
  // resources itself.
  std::optional<CModuleResourceBracket> resources;
  // The optional is declared outside the condition so that the bracket lasts until the function
  // returns and covers the whole modal run; inside the if it would end before the dialog is built.
  if (context_.host != nullptr)
    resources.emplace(*context_.host);
  // This is the settings file that extraction reads its books from, so changes made here count
  // from the next extraction and do not alter the tabs already shown.
  CDlgDwgBooks books(context_.pluginFolder / kDwgDirIniName, context_.settings.prjCode,
                     context_.settings, hwnd());
  (void)books.do_modal();  // the books dialog saves and tells on its own
}

ui::LResult CDlgDwgDir::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  if (message == ui::WM_NOTIFY && lparam != 0) {
    const auto* header = reinterpret_cast<const ui::NotifyHeader*>(lparam);
    // Both the id and the code have to match, because WM_NOTIFY is shared by the window's child
    // controls; other notices go on to the base class.
    if (header->id == IDC_DWG_DIR_TABS && header->code == kBookTabChanged) {
      OnTabChanged(tabs_.active_tab());
      return 0;
    }
  }
  return Dialog::window_proc(message, wparam, lparam);
}

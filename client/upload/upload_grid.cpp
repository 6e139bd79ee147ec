/*
 * Turns queued files into grid rows and updates their cells while an upload runs. SetUpColumns has
 * to come before AddUploadRow, because a row is made with the column count of that moment and its
 * cells are then fetched by column index. AddUploadRow fills the cells, hands the item to the row
 * and the row to the grid; SetProgress and SetStatus later write into those same cells.
 */
#include "client/upload/upload_grid.h"

#include <utility>

#include "client/handoff/document_types.h"
#include "client/upload/sync_resources.h"
#include "client/upload/upload_text.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/progress_style.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// Narrowing of the cell and of the bar, in pixels.
constexpr int kCellMarginPx = 2;
constexpr int kBarMarginXPx = 2;
constexpr int kBarMarginYPx = 4;

// The position in kColumns is the column index, so the entries must stay in the order of
// EUploadColumn.
struct ColumnSpec {
  int title;
  int width_px;
};
constexpr ColumnSpec kColumns[kUploadColumnCount] = {
    {IDS_COLUMN_NAME, 300},   {IDS_COLUMN_SIZE, 100},     {IDS_COLUMN_OPERATION, 120},
    {IDS_COLUMN_STATUS, 200}, {IDS_COLUMN_PROGRESS, 120}, {IDS_COLUMN_XREF, 340},
};

}  // namespace

CProgressItem::CProgressItem(int value, int range) : m_nRange(range) {
  set_int_value(value);
  set_allow_edit(false);
}

void CProgressItem::on_draw_value(ui::Canvas& canvas, const win::Rect& r) {
  const long long value = int_value();
  // The 64-bit value keeps the product from overflowing, and a range of 0 or less shows 0%. The
  // division truncates: 2 of 3 gives 200 / 3, shown as 66%.
  const long long percent = m_nRange > 0 ? value * 100 / m_nRange : 0;
  const std::string text = platform::text::format("%d%%", static_cast<int>(percent));
  const win::Rect cell{r.left + kCellMarginPx, r.top, r.right - kCellMarginPx, r.bottom};
  canvas.draw_text(text, cell, ui::DT_LEFT | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
  const int textWidth = canvas.text_extent(text).cx;
  const win::Rect bar{cell.left + textWidth + kBarMarginXPx, cell.top + kBarMarginYPx,
                      cell.right - kBarMarginXPx, cell.bottom - kBarMarginYPx};
  // The margins take 8 pixels: a cell 40 wide leaves 32 less the text, so text of 22 pixels or
  // more drops the bar.
  if (bar.width() > kProgressBarMinPx)
    ui::draw_ribbon_progress_bar(canvas, bar, value, m_nRange);
}

void CUpLoadGridRow::SetStatus(const std::string& text, ui::Colour colour) {
  ui::GridItem* status = item(kColumnStatus);
  status->set_colours(ui::kDefaultColour, colour);
  status->set_text(text);
}

void CUpLoadGridRow::SetProgress(int percent) {
  // Null until AddUploadRow installs the progress cell; before that a value is dropped.
  if (m_pProgressItem)
    m_pProgressItem->set_int_value(percent);
}

void CUpLoadTreeCtrl::SetUpColumns() {
  for (int c = 0; c < kUploadColumnCount; ++c)
    insert_column(c, ui::load_string(kColumns[c].title), kColumns[c].width_px);
  set_image_list(
      ui::split_image_list(ui::load_bitmap(IDB_FILE_ICONS), kFileIconPx, ui::rgb(255, 0, 255)));
}

// The static_casts of rows in this class rely on this type.
std::unique_ptr<ui::GridRow> CUpLoadTreeCtrl::create_row(int columns) {
  return std::make_unique<CUpLoadGridRow>(columns);
}

CUpLoadGridRow* CUpLoadTreeCtrl::AddUploadRow(std::unique_ptr<UploadItem> item) {
  std::unique_ptr<ui::GridRow> made = create_row(column_count());
  auto* row = static_cast<CUpLoadGridRow*>(made.get());

  ui::GridItem* name = row->item(kColumnName);
  name->set_text(item->m_strName);
  name->set_image(GetFileIconIndex(GetFileExtension(item->m_strName)));
  name->set_allow_edit(false);

  ui::GridItem* size = row->item(kColumnSize);
  size->set_text(FormatFileSizeText(static_cast<std::uint64_t>(item->m_nSize)));
  size->set_allow_edit(false);

  // The cell starts empty, which UploadOperationFromText reads as kUploadNone until a choice is
  // made. kOperationNewFile is not offered here.
  auto operation = std::make_unique<ui::GridItem>("");
  for (const char* option : {kOperationOverwrite, kOperationNewVersion, kOperationSkip})
    operation->add_option(option);
  row->m_pOperationItem = row->replace_item(kColumnOperation, std::move(operation));

  ui::GridItem* status = row->item(kColumnStatus);
  if (item->m_nSize != 0)
    status->set_text(kStatusWaiting);
  else
    row->SetStatus(kStatusUnreadable, kTextRed);
  status->set_allow_edit(false);

  row->m_pProgressItem = static_cast<CProgressItem*>(
      row->replace_item(kColumnProgress, std::make_unique<CProgressItem>(0, kProgressRange)));

  ui::GridItem* xref = row->item(kColumnXref);
  xref->set_text(XrefCellText(item->m_strXrefInfo));
  xref->set_allow_edit(false);

  // Moved last, since the cells above are filled from the item.
  row->m_pItem = std::move(item);
  add_row(std::move(made));
  invalidate();
  return row;
}

void CUpLoadTreeCtrl::RemoveAllItems() {
  for (int i = 0; i < row_count(); ++i)
    static_cast<CUpLoadGridRow*>(row(i))->FreeItem();
  remove_all();
  invalidate();
}

win::LResult CUpLoadTreeCtrl::window_proc(win::Uint message, win::WParam wparam,
                                          win::LParam lparam) {
  // The rows can outlive their items here, so Item() returns null from now on. Freeing an item
  // twice does nothing, and the message still reaches the base class.
  if (message == win::WM_DESTROY) {
    for (int i = 0; i < row_count(); ++i)
      static_cast<CUpLoadGridRow*>(row(i))->FreeItem();
  }
  return Grid::window_proc(message, wparam, lparam);
}

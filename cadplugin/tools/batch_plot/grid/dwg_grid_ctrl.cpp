/*
 * Turns the grid's tree into one flat numbering and back, so that the owner can name a drawing or
 * frame row by a single index. The numbering is rebuilt from the tree at each call, so an index
 * holds only until rows are added or removed.
 */
#include "cadplugin/tools/batch_plot/grid/dwg_grid_ctrl.h"

#include <algorithm>

namespace ui = platform::ui;

namespace {

// Parent first, then its sub-rows: drawing A with two frames and then drawing B count as 0, 1, 2
// and 3.
void AppendInGridOrder(ui::GridRow* row, std::vector<ui::GridRow*>& out) {
  out.push_back(row);
  for (const auto& sub : row->sub_rows())
    AppendInGridOrder(sub.get(), out);
}

}  // namespace

platform::Result<void> CDwgGridCtrl::Create(ui::Uint style, const ui::Rect& rect, ui::Hwnd parent,
                                            int id) {
  return create_control("GridCtrl", "", style, rect, parent, id);
}

std::vector<ui::GridRow*> CDwgGridCtrl::AllRows() const {
  std::vector<ui::GridRow*> rows;
  for (int i = 0; i < row_count(); ++i)
    AppendInGridOrder(row(i), rows);
  return rows;
}

ui::GridRow* CDwgGridCtrl::RowAt(int index) const {
  const std::vector<ui::GridRow*> rows = AllRows();
  if (index < 0 || index >= static_cast<int>(rows.size()))
    return nullptr;
  return rows[index];
}

// Gives -1 for null or a row that is not in the grid, which RowAt answers with null.
int CDwgGridCtrl::IndexOf(const ui::GridRow* row) const {
  const std::vector<ui::GridRow*> rows = AllRows();
  auto at = std::find(rows.begin(), rows.end(), row);
  return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

ui::LResult CDwgGridCtrl::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  if (message == ui::WM_LBUTTONDBLCLK) {
    // The kit's own double click (an edit) is not wanted here.
    if (selected_row() && m_pOwner)
      m_pOwner->OnRowDoubleClick(IndexOf(selected_row()));
    return 0;
  }
  return Grid::window_proc(message, wparam, lparam);
}

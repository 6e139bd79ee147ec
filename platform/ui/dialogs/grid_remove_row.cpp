/*
 * Takes a row and its sub-rows out of the grid: drops the edit and the selection that point into
 * them, erases the row from the list that owns it, then clamps the scroll position.
 */
#include <algorithm>

#include "platform/ui/dialogs/grid.h"

namespace platform::ui {

namespace {

bool HoldsRow(const GridRow* outer, const GridRow* row) {
  for (const GridRow* r = row; r != nullptr; r = r->parent())
    if (r == outer)
      return true;
  return false;
}

}  // namespace

void Grid::remove_row(GridRow* row) {
  if (row == nullptr || row->grid() != this)
    return;
  // Must precede the erase, which destroys the row and its cells.
  if (edit_item_ && HoldsRow(row, edit_item_->row())) {
    edit_item_ = nullptr;
    drop_down_ = false;
  }
  if (selected_ && HoldsRow(row, selected_))
    selected_ = nullptr;
  std::vector<std::unique_ptr<GridRow>>& siblings =
      row->parent() ? row->parent()->sub_rows_ : rows_;
  auto at = std::find_if(siblings.begin(), siblings.end(),
                         [row](const std::unique_ptr<GridRow>& r) { return r.get() == row; });
  if (at != siblings.end())
    siblings.erase(at);
  // With no rows left, min gives -1 and max raises it to 0.
  top_ = std::max(0, std::min(top_, static_cast<int>(shown_rows().size()) - 1));
  invalidate();
}

}  // namespace platform::ui

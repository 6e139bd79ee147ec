/*
 * Works out which tabs of an overflowing row are shown, where they go and where the two arrow
 * buttons sit. The geometry is computed afresh from the row passed in; the only state is the index
 * of the first shown tab, which Click and EnsureVisible change. That index may be stale when the
 * row has changed since, so the code reads it through First, which clamps it to the current row.
 */
#include "platform/ui/dialogs/tab_scroller.h"

#include <algorithm>
#include <numeric>

#include "platform/ui/paint/frame_controls.h"

namespace platform::ui {

namespace {

constexpr int kScrollButtonPx = 16;
constexpr int kButtonGapPx = 2;

int Sum(const std::vector<int>& widths, size_t from, size_t to) {
  return std::accumulate(widths.begin() + static_cast<long>(from),
                         widths.begin() + static_cast<long>(to), 0);
}

// Where the tabs end: the strip's right edge, or the buttons' left one.
int TabsRight(const TabRow& row) {
  // With the strip's right edge at 200 the tabs end at 200 - 32 - 2 = 166.
  return TabScroller::Overflows(row) ? row.strip.right - 2 * kScrollButtonPx - kButtonGapPx
                                     : row.strip.right;
}

// The first tab from which the rest of the row fits: scrolling further shows nothing new.
int LastFirst(const TabRow& row) {
  const int room = TabsRight(row) - row.left;
  const size_t count = row.widths.size();
  size_t first = 0;
  // Five tabs of 60 in a room of 166: the sums from tab 0 on are 300, 240, 180 and 120, so the
  // answer is 3. Stopping at the last tab keeps it reachable even when it alone is wider than the
  // room; an empty row gives 0.
  while (first + 1 < count && Sum(row.widths, first, count) > room)
    ++first;
  return static_cast<int>(first);
}

}  // namespace

bool TabScroller::Overflows(const TabRow& row) {
  // Compared with the full strip, not with TabsRight, which itself asks whether the row overflows.
  return Sum(row.widths, 0, row.widths.size()) > row.strip.right - row.left;
}

Rect TabScroller::LeftButton(const TabRow& row) {
  if (!Overflows(row))
    return Rect{};
  const int right = row.strip.right - kScrollButtonPx;
  return Rect{right - kScrollButtonPx, row.strip.top + 2, right, row.strip.bottom - 2};
}

Rect TabScroller::RightButton(const TabRow& row) {
  if (!Overflows(row))
    return Rect{};
  return Rect{row.strip.right - kScrollButtonPx, row.strip.top + 2, row.strip.right,
              row.strip.bottom - 2};
}

int TabScroller::First(const TabRow& row) const {
  return Overflows(row) ? std::clamp(first_, 0, LastFirst(row)) : 0;
}

Rect TabScroller::TabRect(const TabRow& row, int index) const {
  const int first = First(row);
  if (index < first || index >= static_cast<int>(row.widths.size()))
    return Rect{};
  const int x = row.left + Sum(row.widths, static_cast<size_t>(first), static_cast<size_t>(index));
  const int right = std::min(x + row.widths[static_cast<size_t>(index)], TabsRight(row));
  if (right <= x)
    return Rect{};
  return Rect{x, row.strip.top, right, row.strip.bottom};
}

bool TabScroller::Click(const TabRow& row, Point p) {
  if (!Overflows(row))
    return false;
  if (contains(LeftButton(row), p)) {
    // Steps from the clamped index; from a stale, too large first_ the click could show no change.
    first_ = std::max(0, First(row) - 1);
    return true;
  }
  if (contains(RightButton(row), p)) {
    first_ = std::min(First(row) + 1, LastFirst(row));
    // True at the end of the row too, so the caller does not take the click for one on a tab.
    return true;
  }
  return false;
}

void TabScroller::EnsureVisible(const TabRow& row, int index) {
  if (!Overflows(row) || index < 0 || index >= static_cast<int>(row.widths.size()))
    return;
  first_ = First(row);
  if (index < first_) {
    first_ = index;
    return;
  }
  const int room = TabsRight(row) - row.left;
  // Drops tabs at the left until the sum through `index` fits. It stops at `index` itself, so a
  // tab wider than the room starts at the left edge and is cut.
  while (first_ < index &&
         Sum(row.widths, static_cast<size_t>(first_), static_cast<size_t>(index) + 1) > room)
    ++first_;
}

void TabScroller::PaintButtons(Canvas& canvas, const TabRow& row) const {
  if (!Overflows(row))
    return;
  const int first = First(row);
  draw_frame_control(canvas, LeftButton(row), DFC_SCROLL,
                     DFCS_SCROLLLEFT | (first == 0 ? DFCS_INACTIVE : 0));
  draw_frame_control(canvas, RightButton(row), DFC_SCROLL,
                     DFCS_SCROLLRIGHT | (first == LastFirst(row) ? DFCS_INACTIVE : 0));
}

}  // namespace platform::ui

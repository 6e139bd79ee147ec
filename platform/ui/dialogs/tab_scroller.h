// The scroll buttons of a row of tabs that is wider than its strip, as the kit's tab window
// shows them: two arrow buttons at the strip's right end; the left one brings back the tab
// scrolled out before the first shown one, the right one scrolls the row on by one tab
// until its last tab is shown. Tabs scrolled out at the left are not drawn; a tab reaching
// under the buttons is cut at them. Only the first shown tab is kept here: a strip gives
// its row (the tabs' widths and where they go) with every call, so labels and fonts may
// change in between. Thread: the strip's.
#pragma once

#include <vector>

#include "platform/ui/paint/canvas.h"

namespace platform::ui {

// Where a strip lays out its tabs: from `left` in `strip`, each as wide as given.
struct TabRow {
  std::vector<int> widths;
  Rect strip;
  int left = 0;
};

class TabScroller {
 public:
  // Whether the row is wider than its strip, so that the buttons show.
  static bool Overflows(const TabRow& row);
  // The buttons; empty while the row fits.
  static Rect LeftButton(const TabRow& row);
  static Rect RightButton(const TabRow& row);

  // The first tab shown (0 while the row fits).
  int First(const TabRow& row) const;
  // Where a tab is drawn; empty for one scrolled out or past the buttons.
  Rect TabRect(const TabRow& row, int index) const;
  // A click at `p`: on a button it scrolls (where there is room to) and answers true.
  bool Click(const TabRow& row, Point p);
  // Scrolls the least that shows the tab whole, where the strip is wide enough for it.
  void EnsureVisible(const TabRow& row, int index);
  // The buttons, an arrow each, grey where there is nothing more to scroll to.
  void PaintButtons(Canvas& canvas, const TabRow& row) const;

 private:
  int first_ = 0;
};

}  // namespace platform::ui

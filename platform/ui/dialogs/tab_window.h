// The kit's tab window: a strip of tabs over a page area, each tab showing one page
// window (the tab window shows the active tab's page and hides the others). Here in the
// one-note style, each tab in a colour of its own, with the tabs on top and no close
// button. Tabs wider together than the window scroll: two arrow buttons at the strip's right
// end then move them by one tab (tab_scroller.h), and a tab made active scrolls into view.
// The parent hears of changes through the kit's registered messages, sent with
// the tab index as WPARAM and the tab window's handle as LPARAM:
//   BCGM_ON_CHANGING_ACTIVE_TAB  before the active tab changes (a non-zero answer keeps it);
//   BCGM_ONCHANGE_ACTIVE_TAB     after it changed;
//   BCGM_ON_MOVE_TAB             after a tab was moved to the index.
// Thread: the UI thread of its parent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/tab_scroller.h"

namespace platform::ui {

inline constexpr const char* kMsgOnChangingActiveTab = "BCGM_ON_CHANGING_ACTIVE_TAB";
inline constexpr const char* kMsgOnChangeActiveTab = "BCGM_ONCHANGE_ACTIVE_TAB";
inline constexpr const char* kMsgOnMoveTab = "BCGM_ON_MOVE_TAB";
// The registered message of one of the names above.
Uint tab_message(std::string_view name);

// The height of the tab strip.
inline constexpr int kTabStripPx = 24;

class TabWindow : public Control {
 public:
  Result<void> Create(Uint style, const Rect& rect, Hwnd parent, int id);
  // Adds a tab showing `page` (a window of this thread, or none); the first tab added
  // becomes the active one.
  int AddTab(Window* page, std::string label);
  int GetTabsNum() const { return static_cast<int>(tabs_.size()); }
  int GetActiveTab() const { return active_; }
  std::string GetTabLabel(int index) const;
  // Asks the parent, then makes the tab active and tells it; false when the index is
  // out of range, already active, or the parent kept the old tab.
  bool SetActiveTab(int index);
  // Moves a tab to another place; the active tab stays active.
  bool MoveTab(int from, int to);
  // The tab's rectangle in the window as shown; empty for an index out of range or a tab
  // scrolled out of the strip.
  Rect TabRect(int index) const;
  // The strip's scroll buttons; empty while the tabs fit.
  Rect ScrollLeftButton() const { return TabScroller::LeftButton(Row()); }
  Rect ScrollRightButton() const { return TabScroller::RightButton(Row()); }
  // The first tab the strip shows.
  int FirstShownTab() const { return scroller_.First(Row()); }

  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  struct Tab {
    Window* page = nullptr;
    std::string label;
  };
  void ShowPages();
  LResult Tell(const char* message, int index) const;
  TabRow Row() const;

  std::vector<Tab> tabs_;
  int active_ = -1;
  TabScroller scroller_;
};

}  // namespace platform::ui

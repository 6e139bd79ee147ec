// The strip of book tabs under the directory grid: flat tabs hanging from its top edge, no
// close buttons. A click on a tab, or Left and Right, makes it active and sends the parent
// WM_NOTIFY kBookTabChanged with the strip's id; switching a tab by code sends nothing.
// A tab may have a page window (a child of the strip, which its owner keeps alive while it is
// the tab's); the active tab's page alone is shown.
// Tabs wider together than the strip scroll by the kit's arrow buttons at its right end
// (platform/ui/dialogs/tab_scroller.h); the active tab scrolls into view.
// Thread: its dialog's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/tab_scroller.h"

inline constexpr int kBookTabChanged = -551;  // TCN_SELCHANGE

class CBookTabStrip : public platform::ui::Control {
 public:
  platform::Result<void> Create(const platform::ui::Rect& rect, platform::ui::Hwnd parent, int id);

  // The pages stay: their owner destroys them.
  void RemoveAllTabs();
  void AddTab(std::string label, platform::ui::Window* page = nullptr);
  int tab_count() const { return static_cast<int>(tabs_.size()); }
  const std::string& tab_label(int index) const {
    return tabs_.at(static_cast<std::size_t>(index));
  }
  int active_tab() const { return active_; }
  void SetActiveTab(int index);
  // The tab's rectangle in the strip as shown; empty for one scrolled out.
  platform::ui::Rect tab_rect(int index) const;
  // The scroll buttons; empty while the tabs fit.
  platform::ui::Rect scroll_left_button() const {
    return platform::ui::TabScroller::LeftButton(Row());
  }
  platform::ui::Rect scroll_right_button() const {
    return platform::ui::TabScroller::RightButton(Row());
  }
  int first_shown_tab() const { return scroller_.First(Row()); }

  void on_paint(platform::ui::Canvas& canvas) override;

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  void Choose(int index);
  void ShowActivePage();
  platform::ui::TabRow Row() const;
  std::vector<std::string> tabs_;
  std::vector<platform::ui::Window*> pages_;  // one per tab, nullptr for a tab without one
  int active_ = -1;
  platform::ui::TabScroller scroller_;
};

// The strip of book tabs under the directory grid: flat tabs hanging from its top edge, no
// close buttons. A click on a tab, or Left and Right, makes it active and sends the parent
// WM_NOTIFY kBookTabChanged with the strip's id; switching a tab by code sends nothing.
// Thread: its dialog's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialogs/control.h"

inline constexpr int kBookTabChanged = -551;  // TCN_SELCHANGE

class CBookTabStrip : public platform::ui::Control {
 public:
  platform::Result<void> Create(const platform::ui::Rect& rect, platform::ui::Hwnd parent, int id);

  void RemoveAllTabs();
  void AddTab(std::string label);
  int tab_count() const { return static_cast<int>(tabs_.size()); }
  const std::string& tab_label(int index) const {
    return tabs_.at(static_cast<std::size_t>(index));
  }
  int active_tab() const { return active_; }
  void SetActiveTab(int index);
  // The tab's rectangle in the strip.
  platform::ui::Rect tab_rect(int index) const;

  void on_paint(platform::ui::Canvas& canvas) override;

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  void Choose(int index);
  std::vector<std::string> tabs_;
  int active_ = -1;
};

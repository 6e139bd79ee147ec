// The editors the property grid opens over its selected item: the one-line in-place editor
// and the pop-up month calendar. The drop-down list is a plain combo box.
// Thread: the grid's UI thread.
#pragma once

#include <string>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_range.h"

// Hands its text to its owner (or parent) as WM_GRID_TEXT_DONE whenever it loses the
// keyboard focus, so every way of leaving it commits; Escape commits the start text.
class CPropertyGridInPlaceEdit : public platform::ui::Edit {
 public:
  explicit CPropertyGridInPlaceEdit(std::string startText) : startText_(std::move(startText)) {}
  // Makes the editor with the start text, focused, the caret at the end and nothing selected.
  platform::Result<void> Open(platform::ui::Hwnd parent, const platform::ui::Rect& rect, int id);
  void SetColors(platform::ui::Colour back, platform::ui::Colour text);
  void EndEdit();
  void CancelEdit();
  const std::string& start_text() const { return startText_; }

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  // Leaves the editor by giving the focus back to the grid, which ends the edit.
  void LeaveToParent();
  std::string startText_;
};

// A month calendar in a pop-up window: a picked day, Enter or VK_EXECUTE tells its owner
// WM_GRID_DATE_PICKED; Escape, or the focus going elsewhere, closes its window.
class CPropertyGridMonthCalCtrl : public platform::ui::MonthCalendar {
 public:
  void SetOwner(platform::ui::Hwnd owner) { owner_ = owner; }
  platform::ui::Hwnd GetOwner() const { return owner_; }

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  void Picked();
  void Close();
  platform::ui::Hwnd owner_ = platform::ui::kNoWindow;
};

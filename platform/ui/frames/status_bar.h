// The frame's status bar: panes with a label and text, a picture (bitmap with a
// transparent colour) or an animated icon list (frames of a strip, advanced by a timer).
// A click on a pane that has a command sends WM_COMMAND with it to the frame.
// Looking up an id that was never added answers nullptr.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialogs/control.h"

namespace platform::ui {

inline constexpr int kStatusBarHeightPx = 24;

struct StatusPane {
  int id = 0;
  std::string label;
  std::string text;
  Image picture;
  std::vector<Image> frames;  // animation frames
  Uint frame_period_ms = 0;
  bool animating = false;
  int current_frame = 0;
  int width_px = 0;  // 0: as wide as its contents
  int command = 0;   // sent on a click; 0 for none
  bool visible = true;
};

class StatusBar : public Control {
 public:
  StatusPane& add_text_pane(int id, std::string label, std::string text, int command = 0);
  StatusPane& add_picture_pane(int id, Image picture, Colour transparent, int command = 0);
  // `strip` holds the frames side by side, each frame_width_px wide.
  StatusPane& add_animation_pane(int id, std::string label, std::string text, Image strip,
                                 int frame_width_px, Colour transparent, Uint period_ms,
                                 int command = 0);
  StatusPane* find_pane(int id);
  bool set_pane_text(int id, std::string text);
  bool show_pane(int id, bool visible);
  bool start_animation(int id);
  bool stop_animation(int id);
  // Where the pane lies in the bar (empty when hidden or absent).
  Rect pane_rect(int id) const;
  const std::vector<StatusPane>& panes() const { return panes_; }
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  int pane_width(const StatusPane& pane) const;
  std::vector<StatusPane> panes_;
};

}  // namespace platform::ui

// The kit's visual looks, chosen by command id as a program's menu offers them: Colorful,
// Dark Gray and White (the start's). A change tells the program's observer before and
// after: a look brings its own colours, so the program lays its own over it again in the
// notice before.
// Thread: the UI thread.
#pragma once

namespace platform::ui {

inline constexpr int kLookColorful = 32847;
inline constexpr int kLookDarkGray = 32848;
inline constexpr int kLookWhite = 32849;

// What a program hears of a change of look. Must outlive its registration.
class LookObserver {
 public:
  virtual ~LookObserver() = default;
  // The look's colours are in place, the program's own not yet.
  virtual void on_before_look_change(int look) { (void)look; }
  virtual void on_after_look_change(int look) { (void)look; }
};

// One observer at a time; nullptr removes it.
void set_look_observer(LookObserver* observer);
LookObserver* look_observer();
int current_look();
// Changes to the look of that command id; false (and nothing changes) for another id.
bool select_look(int look);

}  // namespace platform::ui

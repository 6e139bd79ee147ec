/*
 * Paints a progress bar in three layers: track, filled part, border.
 */
#include "platform/ui/paint/progress_style.h"

#include <algorithm>

#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {

void draw_ribbon_progress_bar(Canvas& canvas, const Rect& bar, long long value, long long range) {
  const Palette colours = visual_manager().colours();
  canvas.fill_rect(bar, colours.window);
  // Leaves one pixel for the border on each side.
  const int inner = std::max(0, bar.width() - 2);
  if (range > 0) {
    const long long shown = std::clamp(value, 0LL, range);
    // Rounds down: value 1 of 3 in a bar 102 wide fills 1 * 100 / 3 = 33 pixels.
    const int filled = static_cast<int>(shown * inner / range);
    if (filled > 0)
      canvas.fill_rect(Rect{bar.left + 1, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1},
                       colours.accent);
  }
  canvas.frame_rect(bar, colours.border);
}

}  // namespace platform::ui

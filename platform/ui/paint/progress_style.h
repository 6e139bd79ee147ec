// The visual manager's progress style (the ribbon's progress bar): a track in the window
// colour with a border, filled from the left in the accent colour. Used by cells and
// panes that draw their own bar. Thread: the painting window's.
#pragma once

#include "platform/ui/paint/canvas.h"

namespace platform::ui {

// Draws the bar into `bar`, `value` of `range` filled (clamped; nothing for a range of 0
// or below).
void draw_ribbon_progress_bar(Canvas& canvas, const Rect& bar, long long value, long long range);

}  // namespace platform::ui

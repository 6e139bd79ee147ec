// The screen of the X display that DISPLAY names, for a host that shows its windows there
// (a headed browser in a palette): win::screen_rect() takes its size, so the host's
// floating windows stay on it. Without a display (or one that does not answer) the
// stand-in's screen stays as it is.
// Thread: the host's UI thread, at start-up.
#pragma once

namespace platform::cad {

// True when a display answered and its size was taken.
bool take_display_screen_size();

}  // namespace platform::cad

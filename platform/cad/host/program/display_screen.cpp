#include "platform/cad/host/program/display_screen.h"

#include <cstdlib>

#include "platform/win/windows.h"

// Last: Xlib's macros (Success among them) would break the headers above.
#include <X11/Xlib.h>

namespace platform::cad {

bool take_display_screen_size() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0')
    return false;
  Display* display = XOpenDisplay(name);
  if (display == nullptr)
    return false;
  const int screen = DefaultScreen(display);
  win::set_screen_size(DisplayWidth(display, screen), DisplayHeight(display, screen));
  XCloseDisplay(display);
  return true;
}

}  // namespace platform::cad

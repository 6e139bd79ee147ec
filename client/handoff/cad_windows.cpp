#include "client/handoff/cad_windows.h"

#include <atomic>

#include "platform/text/encoding.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

// The palette found by the last search.
std::atomic<win::Hwnd> g_hCadCommandWindow{win::kNoWindow};

}  // namespace

std::string GetWindowTitle(win::Hwnd hwnd) {
  const std::string title = win::get_window_text(hwnd);
  std::u16string wide = platform::text::utf8_to_utf16(title);
  if (wide.size() < static_cast<size_t>(kWindowTitleBufferChars))
    return title;
  wide.resize(kWindowTitleBufferChars - 1);
  // A surrogate pair cut in half is dropped, as the characters that do not fit are.
  if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
    wide.pop_back();
  return platform::text::utf16_to_utf8(wide);
}

win::Hwnd FindCadMainWindow() {
  for (win::Hwnd hwnd : win::enum_windows())
    if (GetWindowTitle(hwnd).find(kCadMainWindowTitlePart) != std::string::npos)
      return hwnd;
  return win::kNoWindow;
}

int FindCadCommandWindow(win::Hwnd hParent) {
  // enum_child_windows lists the descendants depth-first: each child before its own
  // descendants, and those before the next child.
  for (win::Hwnd child : win::enum_child_windows(hParent)) {
    if (GetWindowTitle(child) == kCadCommandWindowTitle) {
      g_hCadCommandWindow = child;
      break;
    }
  }
  return 1;
}

win::Hwnd GetCadCommandWindow() {
  const win::Hwnd hMain = FindCadMainWindow();
  if (hMain == win::kNoWindow)
    return win::kNoWindow;
  g_hCadCommandWindow = win::kNoWindow;
  FindCadCommandWindow(hMain);
  return g_hCadCommandWindow;
}

win::Hwnd ActivateCadCommandWindow() {
  const win::Hwnd hMain = FindCadMainWindow();
  if (hMain == win::kNoWindow)
    return win::kNoWindow;
  g_hCadCommandWindow = win::kNoWindow;
  FindCadCommandWindow(hMain);
  const win::Hwnd hPalette = g_hCadCommandWindow;
  if (hPalette == win::kNoWindow)
    return win::kNoWindow;
  // The palette set's parent is its owner, AutoCAD's main window.
  const win::Hwnd hAcad = win::get_parent(hMain);
  if (hAcad != win::kNoWindow) {
    if (win::is_iconic(hAcad))
      win::show_window(hAcad, win::SW_RESTORE);
    win::set_foreground_window(hAcad);
  } else {
    win::set_foreground_window(hPalette);
  }
  return hPalette;
}

// The search for the Revit add-in's window (system_utils.h). Revit is any program that
// makes platform::win windows on this desktop; its windows are found across processes
// through the desktop's window table.
#include "client/sysutil/system_utils.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

// The Revit window of the last search; only the UI thread's document opening uses it.
win::Hwnd g_hRevitWnd = win::kNoWindow;

}  // namespace

win::Hwnd FindAddinChildWindow(win::Hwnd parent) {
  for (win::Hwnd child : win::get_children(parent)) {
    if (win::get_window_text(child) == kRevitAddinWindowTitle)
      return child;
  }
  return win::kNoWindow;
}

win::Hwnd FindRevitAddinWindow() {
  for (win::Hwnd top : win::enum_windows()) {
    if (win::get_window_text(top).find(kRevitTitleMark) == std::string::npos)
      continue;
    g_hRevitWnd = top;
    win::Hwnd addin = FindAddinChildWindow(top);
    if (addin != win::kNoWindow)
      return addin;
  }
  return win::kNoWindow;
}

win::Hwnd FindRevitMainWindow() {
  g_hRevitWnd = win::kNoWindow;
  win::Hwnd addin = FindRevitAddinWindow();
  if (addin == win::kNoWindow || g_hRevitWnd == win::kNoWindow)
    return addin;
  if (win::is_iconic(g_hRevitWnd))
    win::show_window(g_hRevitWnd, win::SW_RESTORE);
  win::set_foreground_window(g_hRevitWnd);
  return addin;
}

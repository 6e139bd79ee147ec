// A clipboard viewer in its own process for the viewer chain's cross-process test.
//   clipboard_viewer LOG_FILE
// Joins the chain and writes "READY <window> <next viewer>" to LOG_FILE; on each
// WM_DRAWCLIPBOARD it appends "DRAW <sequence number> <first file of the list or ->"
// and passes the message on, as a viewer must.
#include <cstdio>
#include <string>

#include "platform/win/clipboard.h"
#include "platform/win/clipboard_viewers.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

win::Hwnd g_next = win::kNoWindow;
const char* g_log = nullptr;

void Append(const std::string& line) {
  if (FILE* out = std::fopen(g_log, "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

std::string FirstFile() {
  auto clipboard = win::Clipboard::open(win::kNoWindow);
  if (!clipboard.ok())
    return "-";
  auto block = clipboard.value().get_data(win::CF_HDROP);
  if (!block)
    return "-";
  auto files = win::drag_query_files(*block);
  return files.ok() && !files.value().empty() ? files.value().front() : "-";
}

win::LResult Viewer(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
  if (message == win::WM_DRAWCLIPBOARD) {
    Append("DRAW " + std::to_string(win::get_clipboard_sequence_number()) + " " + FirstFile());
    if (g_next != win::kNoWindow)
      win::send_message(g_next, message, wparam, lparam);
  } else if (message == win::WM_CHANGECBCHAIN) {
    if (static_cast<win::Hwnd>(wparam) == g_next)
      g_next = static_cast<win::Hwnd>(lparam);
    else if (g_next != win::kNoWindow)
      win::send_message(g_next, message, wparam, lparam);
  } else if (message == win::WM_CLOSE) {
    win::post_quit_message(0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  g_log = argv[1];
  win::CreateParams params;
  params.class_name = "ClipboardViewer";
  auto window = win::create_window(params, Viewer);
  if (!window.ok())
    return 2;
  g_next = win::set_clipboard_viewer(window.value());
  Append("READY " + std::to_string(window.value()) + " " + std::to_string(g_next));
  win::Msg msg;
  while (win::get_message(&msg))
    win::dispatch_message(msg);
  return 0;
}

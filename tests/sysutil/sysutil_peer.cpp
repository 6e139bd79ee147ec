// A second program on the test's desktop:
//   sysutil_peer revit LOG   makes a minimised Revit frame with the add-in's child,
//                                 writes "READY <frame> <child>" to LOG, then serves
//                                 messages until it is ended
//   sysutil_peer paste OUT   writes the clipboard's file list to OUT, a path a line
//   sysutil_peer hold LOG    keeps the clipboard open, writes "READY" to LOG and
//                                 waits to be ended
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

bool WriteLine(const char* file, const std::string& line) {
  FILE* out = std::fopen(file, "w");
  if (!out)
    return false;
  std::fprintf(out, "%s\n", line.c_str());
  return std::fclose(out) == 0;
}

int Revit(const char* log) {
  win::CreateParams frame_params;
  frame_params.class_name = "Afx:00400000:8";
  frame_params.title = "Autodesk Revit 2020 - [项目1 - 楼层平面: 标高 1]";
  frame_params.style = win::WS_VISIBLE | win::WS_OVERLAPPEDWINDOW | win::WS_MINIMIZE;
  auto frame = win::create_window(frame_params, nullptr);
  if (!frame.ok())
    return 2;
  win::CreateParams child_params;
  child_params.class_name = "AddinWindow";
  child_params.title = "(ZUVAVAVUVA)";
  child_params.style = win::WS_CHILD;
  child_params.parent = frame.value();
  auto child = win::create_window(child_params, nullptr);
  if (!child.ok())
    return 2;
  if (!WriteLine(log,
                 "READY " + std::to_string(frame.value()) + " " + std::to_string(child.value())))
    return 2;
  win::Msg msg;
  while (win::get_message(&msg))
    win::dispatch_message(msg);
  return 0;
}

int Paste(const char* out) {
  auto clipboard = win::Clipboard::open(win::kNoWindow);
  if (!clipboard.ok())
    return 3;
  auto block = clipboard.value().get_data(win::CF_HDROP);
  if (!block)
    return 4;
  auto paths = win::drag_query_files(*block);
  if (!paths.ok())
    return 5;
  std::string lines;
  for (const std::string& path : paths.value())
    lines += path + "\n";
  FILE* file = std::fopen(out, "w");
  if (!file)
    return 2;
  std::fputs(lines.c_str(), file);
  return std::fclose(file) == 0 ? 0 : 2;
}

int Hold(const char* log) {
  auto clipboard = win::Clipboard::open(win::kNoWindow);
  if (!clipboard.ok() || !WriteLine(log, "READY"))
    return 3;
  for (;;)
    ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  if (std::strcmp(argv[1], "revit") == 0)
    return Revit(argv[2]);
  if (std::strcmp(argv[1], "paste") == 0)
    return Paste(argv[2]);
  if (std::strcmp(argv[1], "hold") == 0)
    return Hold(argv[2]);
  return 2;
}

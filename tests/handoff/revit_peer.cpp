// Revit as the client meets it, for cross-process tests: started (by the shell) with a
// model's path, it logs its command line, shows a top-level window whose title holds
// "Revit" and, as its direct child, the add-in's window "(ZUVAVAVUVA)", which logs each
// command record decoded. It runs until its window is closed (or it is killed).
//
//   revit_peer [MODEL]      (the log file is named by REVIT_PEER_LOG)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/handoff/work_operate_data.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

FILE* g_log = nullptr;

void Log(const std::string& line) {
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

std::string Text(const platform::Result<std::string>& text) {
  return text.ok() ? text.value() : "<bad>";
}

win::LResult AddinProc(win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) {
  if (message != win::WM_COPYDATA)
    return 0;
  const auto& cds = *reinterpret_cast<const win::CopyDataStruct*>(lparam);
  auto record = ReadWorkOperateData(cds.lpData, cds.cbData);
  if (!record.ok()) {
    Log("REFUSED " + std::to_string(cds.dwData));
    return 0;
  }
  const WorkOperateData& r = record.value();
  Log("RECORD " + std::to_string(r.nCmd) + " param=" + std::to_string(r.nParam) +
      " path=" + Text(GetRecordText(r.szPath)) + " file=" + std::to_string(r.nFileId) +
      " project=" + std::to_string(r.nPrjId) + " dir=" + std::to_string(r.nDirId) +
      " arg=" + Text(GetRecordText(r.szArg)) + " text=" + Text(GetRecordText(r.szText)));
  return 0;
}

win::LResult MainProc(win::Hwnd, win::Uint message, win::WParam, win::LParam) {
  if (message == win::WM_CLOSE)
    win::post_quit_message(0);
  return 0;
}

win::Hwnd Make(const std::string& title, win::Uint style, win::Hwnd parent, win::WindowProc proc) {
  win::CreateParams params;
  params.class_name = "Revit";
  params.title = title;
  params.style = style | win::WS_VISIBLE;
  params.parent = parent;
  auto hwnd = win::create_window(params, std::move(proc));
  if (!hwnd.ok()) {
    Log("FAILED " + hwnd.error().message);
    std::_Exit(2);
  }
  return hwnd.value();
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("REVIT_PEER_LOG");
  g_log = log ? std::fopen(log, "a") : nullptr;
  if (!g_log)
    return 2;
  std::string args = "ARGS";
  for (int i = 1; i < argc; ++i)
    args += std::string(" <") + argv[i] + ">";
  Log(args);
  const win::Hwnd main =
      Make("Autodesk Revit 2018 - [模型]", win::WS_OVERLAPPEDWINDOW, win::kNoWindow, MainProc);
  Make("(ZUVAVAVUVA)", win::WS_CHILD, main, AddinProc);
  Log("READY");
  win::Msg msg;
  while (win::get_message(&msg)) {
    win::translate_message(msg);
    win::dispatch_message(msg);
  }
  Log("EXIT");
  std::fclose(g_log);
  return 0;
}

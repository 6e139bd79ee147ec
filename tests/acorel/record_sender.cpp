// Sends one command record to the plug-in's palette as the client sends it (46 as the
// browser control sends it), from a window of its own, and ends. A test runs it with a
// time-out, so that a host that hangs in the record's handler cannot hold the test too.
//
//   record_sender CODE PATH
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/handoff/cad_windows.h"
#include "client/handoff/work_operate.h"
#include "common/handoff/codes.h"
#include "control/frame/work_operate.h"
#include "platform/win/windows.h"

namespace win = platform::win;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: record_sender CODE PATH\n");
    return 2;
  }
  const int code = std::atoi(argv[1]);
  const std::string path = argv[2];
  const win::Hwnd palette = GetCadCommandWindow();
  win::CreateParams params;
  params.class_name = "RecordSender";
  auto sender = win::create_window(
      params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  if (palette == win::kNoWindow || !sender.ok()) {
    std::fprintf(stderr, "record_sender: no palette or no window\n");
    return 3;
  }
  handoff::CWorkOperate client(palette, sender.value());
  bool sent = false;
  switch (code) {
    case WORK_CMD_OPEN_DWG:
      sent = client.OpenDwg(path, 11, 12, 13);
      break;
    case WORK_CMD_INSERT_BLOCK:
      sent = client.InsertBlock(path);
      break;
    case WORK_CMD_VIEW_DWG:
      (void)client.ViewDwg(12, 13, path);  // the test reads what the host shows
      sent = true;
      break;
    case WORK_CMD_INSERT_LIBBLOCK:
      sent = control::CWorkOperate(palette, sender.value()).InsertLibBlock(path);
      break;
    case WORK_CMD_BIND_XREF:
      sent = client.BindXrefs(path);
      break;
    default:
      std::fprintf(stderr, "record_sender: no record %d\n", code);
      return 2;
  }
  // Cleanup: the process ends right after.
  (void)win::destroy_window(sender.value());
  return sent ? 0 : 4;
}

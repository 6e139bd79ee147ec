// A stand-in for the CAD side in cross-process tests: an AutoCAD main window (minimised),
// the plug-in's palette set it owns, and the palette deep inside that receives command
// records. The palette checks each record byte for byte against the expected sequence,
// answers the questions 999 and 54506, posts notices to the client's main frame (also
// when the test tells it to, after writing the plug-in's files itself), and
// writes what happened to a log, one line per event. With --documents it gives no notices
// and appends each record to FILE as a JSON line instead (its texts and ids, and for a
// check the drawings of the hand-off file the record points at).
//
//   palette_peer --log FILE [--expect client|control] [--no-owner]
//                [--palette-title TITLE] [--hang-on CODE] [--documents FILE]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "common/handoff/work_operate_data.h"
#include "common/json/json_text.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "tests/handoff/expected_records.h"

namespace win = platform::win;
using handoff::testing::RecordBytes;

namespace {

// Posted by the test client: ask the client's frame a question (54506) right away.
constexpr win::Uint WM_TEST_ASK_CLIENT = win::WM_USER + 1;
// Posted by the test client: give the client the notice wParam as the plug-in does once
// it has written its hand-off file (54506 sent and its answer logged, the others posted).
constexpr win::Uint WM_TEST_NOTIFY = win::WM_USER + 2;

struct Options {
  std::string log;
  std::string expect;
  bool owner = true;
  std::string palette_title = "(RIROVOZOZU)";
  int hang_on = -1;
  std::string documents;
};

FILE* g_log = nullptr;
std::vector<RecordBytes> g_expected;
std::size_t g_next = 0;
Options g_options;

void Log(const std::string& line) {
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

win::Hwnd ClientFrame() {
  return win::find_window("AtelionMainFrame", std::nullopt);
}

// The record as one JSON line of the documents log, in one write.
void LogDocument(const WorkOperateData& data) {
  auto text = [](const auto& field) { return GetRecordText(field).value_or("<unreadable>"); };
  Json::Value line;
  line["program"] = "palette";
  line["code"] = data.nCmd;
  line["path"] = text(data.szPath);
  line["text"] = text(data.szText);
  line["arg"] = text(data.szArg);
  line["fileId"] = data.nFileId;
  line["prjId"] = data.nPrjId;
  line["dirId"] = data.nDirId;
  line["param"] = data.nParam;
  if (data.nCmd == WORK_CMD_DWG_CHECK) {
    const auto cmdData = platform::fs::atelion_folder() / kTmpCmdDataIni;
    auto value = [&](const std::string& key) {
      return platform::profile::get_string(cmdData, "CmdData", key, "", 1024);
    };
    const int count = std::atoi(value("FileCount").c_str());
    line["check"] = Json::Value(Json::arrayValue);
    for (int i = 1; i <= count && i <= 64; ++i) {
      Json::Value drawing;
      drawing["local"] = value("LF" + std::to_string(i));
      drawing["fileId"] = value("FD" + std::to_string(i));
      line["check"].append(drawing);
    }
  }
  std::string bytes;
  WriteJsonText(line, bytes);
  const int fd = ::open(g_options.documents.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0)
    return;
  (void)!::write(fd, bytes.data(), bytes.size());  // a lost record fails the test that reads it
  ::close(fd);
}

win::LResult OnCopyData(win::WParam sender, const win::CopyDataStruct& cds) {
  auto record = ReadWorkOperateData(cds.lpData, cds.cbData);
  if (!record.ok()) {
    Log("REFUSED " + std::to_string(cds.dwData) + " " + std::to_string(record.error().code) + " " +
        record.error().message);
    return 0;
  }
  const WorkOperateData& data = record.value();
  std::string verdict = "OK";
  if (!g_expected.empty()) {
    if (g_next >= g_expected.size()) {
      verdict = "UNEXPECTED";
    } else {
      int offset = handoff::testing::FirstDifference(g_expected[g_next], cds.lpData);
      if (offset >= 0)
        verdict = "MISMATCH at " + std::to_string(offset);
    }
  }
  if (static_cast<int64_t>(cds.dwData) != data.nCmd)
    verdict += " dwData " + std::to_string(cds.dwData);
  Log("RECORD " + std::to_string(g_next++) + " " + std::to_string(data.nCmd) + " " + verdict +
      " sender=" + std::to_string(sender));

  if (!g_options.documents.empty()) {
    LogDocument(data);
    return data.nCmd == WORK_CMD_QUERY ? 1 : 0;
  }
  if (data.nCmd == g_options.hang_on) {
    Log("HANG");
    for (;;)
      ::pause();  // busy for ever, serving nothing, until killed
  }
  // Notices back to the client, posted as the plug-in does when a command is done.
  const win::Hwnd frame = ClientFrame();
  // The test checks which notices arrive.
  auto notify = [&](int code) { (void)win::post_message(frame, WM_PLUGIN_NOTIFY, code, 0); };
  switch (data.nCmd) {
    case WORK_CMD_QUERY:
      return data.nParam == WORK_CMD_BATCH_PLOT ? handoff::testing::kPlotBusyAnswer : 1;
    case WORK_CMD_GET_DIRID:
      return handoff::testing::kPaletteDirId;
    case WORK_CMD_DWG_CHECK:
      notify(PLUGIN_NOTIFY_CHECK_DONE);
      return 0;
    case WORK_CMD_BIND_XREF:
      notify(PLUGIN_NOTIFY_XREF_SAVED);
      return 0;
    case WORK_CMD_COMPARE_DWG:
      notify(PLUGIN_NOTIFY_DWG_CLOSED);
      return 0;
    default:
      return 0;
  }
}

win::LResult PaletteProc(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_COPYDATA:
      return OnCopyData(wparam, *reinterpret_cast<const win::CopyDataStruct*>(lparam));
    case WM_TEST_NOTIFY:
      if (wparam == static_cast<win::WParam>(PLUGIN_NOTIFY_GET_SPECIALTY)) {
        Log("SPECIALTY " + std::to_string(win::send_message(ClientFrame(), WM_PLUGIN_NOTIFY,
                                                            PLUGIN_NOTIFY_GET_SPECIALTY, 0)));
      } else {
        const bool posted = win::post_message(ClientFrame(), WM_PLUGIN_NOTIFY, wparam, 0).ok();
        Log("NOTIFIED " + std::to_string(wparam) + (posted ? "" : " unposted"));
      }
      return 0;
    case WM_TEST_ASK_CLIENT:
      Log("CROSS " + std::to_string(win::send_message(ClientFrame(), WM_PLUGIN_NOTIFY,
                                                      PLUGIN_NOTIFY_GET_SPECIALTY, 0)));
      return 0;
    case win::WM_CLOSE:
      win::post_quit_message(0);
      return 0;
    default:
      return 0;
  }
}

win::Hwnd Make(const std::string& title, win::Uint style, win::Hwnd parent, win::Hwnd owner,
               win::WindowProc proc = nullptr) {
  win::CreateParams params;
  params.class_name = "Afx:Palette";
  params.title = title;
  params.style = style | win::WS_VISIBLE;
  params.parent = parent;
  params.owner = owner;
  auto hwnd = win::create_window(params, std::move(proc));
  if (!hwnd.ok()) {
    Log("FAILED " + hwnd.error().message);
    std::_Exit(2);
  }
  return hwnd.value();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (arg == "--log")
      g_options.log = next();
    else if (arg == "--expect")
      g_options.expect = next();
    else if (arg == "--no-owner")
      g_options.owner = false;
    else if (arg == "--palette-title")
      g_options.palette_title = next();
    else if (arg == "--hang-on")
      g_options.hang_on = std::stoi(next());
    else if (arg == "--documents")
      g_options.documents = next();
  }
  g_log = std::fopen(g_options.log.c_str(), "a");
  if (!g_log)
    return 2;
  if (g_options.expect == "client")
    g_expected = handoff::testing::ExpectedClientRecords();
  if (g_options.expect == "control")
    g_expected = handoff::testing::ExpectedControlRecords();

  win::Hwnd acad = win::kNoWindow;
  if (g_options.owner) {
    acad = Make("AutoCAD 2018 - [Drawing1.dwg]", win::WS_OVERLAPPEDWINDOW, win::kNoWindow,
                win::kNoWindow);
    win::show_window(acad, win::SW_SHOWMINIMIZED);
  }
  win::Hwnd set = Make("Acorel ATELION-STANDARD", win::WS_POPUP, win::kNoWindow, acad);
  win::Hwnd frame = Make("frame", win::WS_CHILD, set, win::kNoWindow);
  Make("(RIROVOZOZU) decoy", win::WS_CHILD, frame, win::kNoWindow);
  win::Hwnd inner = Make("inner", win::WS_CHILD, frame, win::kNoWindow);
  win::Hwnd palette =
      Make(g_options.palette_title, win::WS_CHILD, inner, win::kNoWindow, PaletteProc);
  Log("READY " + std::to_string(palette));

  win::Msg msg;
  while (win::get_message(&msg)) {
    win::translate_message(msg);
    win::dispatch_message(msg);
  }
  Log("EXIT");
  std::fclose(g_log);
  return 0;
}

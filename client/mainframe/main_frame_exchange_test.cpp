// The main frame's rows of the document commands and of the pending uploads, without the
// browser engine: 32881 posted twice runs one sync, WM_CLIENT_COMMAND 101 opens the
// current document, and every document request sent from another thread runs on the
// fields of its own call.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "client/app/atelion_app.h"
#include "client/app/page_request.h"
#include "client/handoff/cad_windows.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "common/handoff/work_operate_data.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/text/base64.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

// Upper limit in milliseconds, one minute, for the waits below. They end as soon as their
// condition holds, so a passing run does not take that long.
constexpr int kSyncWaitMs = 60000;

// Dispatches what is queued for the calling thread and returns once the queue is empty. It does
// not block, so the waits can call it on every poll.
void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    // A quit message is taken off the queue but not dispatched, and the loop goes on to the
    // messages behind it.
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

// The tests share the application behind TheApp(), so whatever they write there outlives them.
// SetUp gives it a work folder inside the test desktop and a client window; TearDown empties the
// list, the folder and the request address again.
class MainFrameExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSyncResources();
    // A box or question for which a test has scripted no answer fails that test.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    CAtelionApp& app = TheApp();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (desktop_.folder() / "work").string();
    });
    // The tests write drawings here with std::ofstream, which creates files but no folders.
    fs::create_directories(app.Session().m_strWorkFolder);
    auto window = CreateClientWindow(app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
  }
  void TearDown() override {
    // The window goes first and its left-over messages are dispatched while the application still
    // holds the test's values. Only then are those cleared.
    window_.reset();
    Pump();
    CAtelionApp& app = TheApp();
    app.m_MonitoredFiles.ClearMonitoredFiles();
    app.UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
    app.m_strRequestUrl->clear();
  }
  win::Hwnd Frame() { return window_->frame->hwnd(); }

  // Members are destroyed in reverse order: installed_ goes before the user_ it points to, and the
  // desktop with its folder goes last.
  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  std::unique_ptr<CClientWindow> window_;
};

// OnSyncPending holds m_bSyncRunning for the whole run, so a second command dispatched during the
// run returns at once and shows no dialog of its own.
TEST_F(MainFrameExchangeTest, ThePendingSyncPostedTwiceQuicklyRunsOnce) {
  auto platformServer = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(platformServer.ok()) << platformServer.error().message;
  nsFTP::testing::CTransferFixture store;
  std::string why;
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  CAtelionApp& app = TheApp();
  auto entry = std::make_unique<OSSFileInfo>();
  entry->m_strWatchPath = "a.dwg";
  entry->m_strLocalPath = (fs::path(app.Session().m_strWorkFolder) / "a.dwg").string();
  std::ofstream(entry->m_strLocalPath) << "changed drawing";
  entry->m_strRemotePath = "项目/a.dwg";
  entry->m_bModified = 1;
  entry->m_bRegisterOnServer = 0;
  entry->m_nTransferType = 1;
  entry->m_strEngineService = platformServer.value().url("/tlweb/api/DesignEngine");
  entry->m_strServer = ServerText::Plain("127.0.0.1");
  entry->m_strUserId = ServerText::Plain(store.m_peer->user);
  entry->m_strPassword = ServerText::Plain(store.m_peer->password);
  entry->m_nServerPort = store.m_peer->port;
  app.m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  // Checks the starting point: without a flagged entry the wait below would be met at once and
  // prove nothing.
  ASSERT_TRUE(app.m_MonitoredFiles.GetModifiedFileCount());

  // Set up before the commands are posted, so that it is ready when the dialog appears. The dialog
  // may close once the drawing is on the server.
  upload::testing::CSyncDialogCloser closer(user_,
                                            [&](int) { return store.RemoteExists("项目/a.dwg"); });
  // Posted, not sent: both commands are queued before either is handled. A sent command would
  // return only after its run, and the second would then not overlap the first.
  ASSERT_TRUE(win::post_message(Frame(), win::WM_COMMAND, ID_SYNC_PENDING, 0).ok());
  ASSERT_TRUE(win::post_message(Frame(), win::WM_COMMAND, ID_SYNC_PENDING, 0).ok());
  // The commands run inside Pump() on this thread. The list is locked after Pump() has returned
  // and released at the end of each poll, so the run does not meet a lock held by the test.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        Pump();
        CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
        return monitored->front()->m_bModified == 0;
      },
      kSyncWaitMs));
  // Drains a second command that is still queued, so that the dialog count below covers both.
  Pump();
  EXPECT_EQ(closer.Shown(), 1);
  EXPECT_EQ(store.Remote("项目/a.dwg"), "changed drawing");
  // The finished run reset this to 0. No copy is flagged any more, so OnSyncPending does not call
  // OnMonitorFileChanged afterwards.
  EXPECT_EQ(app.m_MonitoredFiles.m_bChangeReported, 0);
}

// A copy saved again while the run uploads (after its own upload began) keeps its flag,
// and the reminder comes again; the copy whose bytes went up is unflagged.
TEST_F(MainFrameExchangeTest, ASaveDuringThePendingRunStaysFlaggedWithAReminder) {
  auto platformServer = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(platformServer.ok()) << platformServer.error().message;
  nsFTP::testing::CTransferFixture store;
  std::string why;
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  CAtelionApp& app = TheApp();
  // Watches the work folder so that the save made during the run can be noticed; the last line of
  // the test stops it.
  app.m_MonitoredFiles.StartFolderWatch();
  for (const char* name : {"a.dwg", "c.dwg"}) {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strWatchPath = name;
    entry->m_strLocalPath = (fs::path(app.Session().m_strWorkFolder) / name).string();
    // Each copy gets its own text, "changed a.dwg" and "changed c.dwg", so the server's bytes show
    // which save was uploaded.
    std::ofstream(entry->m_strLocalPath) << "changed " << name;
    entry->m_strRemotePath = std::string("项目/") + name;
    entry->m_bModified = 1;
    entry->m_bRegisterOnServer = 0;
    entry->m_nTransferType = 1;
    entry->m_strEngineService = platformServer.value().url("/tlweb/api/DesignEngine");
    entry->m_strServer = ServerText::Plain("127.0.0.1");
    entry->m_strUserId = ServerText::Plain(store.m_peer->user);
    entry->m_strPassword = ServerText::Plain(store.m_peer->password);
    entry->m_nServerPort = store.m_peer->port;
    app.m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  ASSERT_TRUE(app.m_MonitoredFiles.GetModifiedFileCount());
  const fs::path a = fs::path(app.Session().m_strWorkFolder) / "a.dwg";

  // Saved again once its first bytes are on the server; the dialog closes only after.
  bool saved = false;
  // The condition is asked repeatedly, and the saved flag keeps the extra text from being appended
  // more than once. It holds only after the second save and with c.dwg on the server, so the
  // dialog cannot close before the case under test has happened.
  upload::testing::CSyncDialogCloser closer(user_, [&](int) {
    if (!saved && store.RemoteExists("项目/a.dwg")) {
      // Appending leaves the copy as "changed a.dwg, saved again". The temporary stream closes at
      // the end of this statement, so the bytes are written before saved is set.
      std::ofstream(a, std::ios::app) << ", saved again";
      saved = true;
    }
    return saved && store.RemoteExists("项目/c.dwg");
  });
  ASSERT_TRUE(win::post_message(Frame(), win::WM_COMMAND, ID_SYNC_PENDING, 0).ok());
  // Returns the watch paths of the entries still flagged, as copies, so the caller can use them
  // after the lock is released.
  auto flagged = [&] {
    std::vector<std::string> names;
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    for (const auto& entry : *monitored)
      if (entry->m_bModified)
        names.push_back(entry->m_strWatchPath);
    return names;
  };
  // The run is over once c.dwg is unflagged: the command has returned.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        Pump();
        const std::vector<std::string> names = flagged();
        // Waits for c.dwg alone. Waiting for an empty list would run into the time limit, because
        // a.dwg is meant to stay flagged.
        return std::find(names.begin(), names.end(), "c.dwg") == names.end();
      },
      kSyncWaitMs));
  EXPECT_EQ(closer.Shown(), 1);
  EXPECT_EQ(flagged(), std::vector<std::string>{"a.dwg"});
  EXPECT_EQ(window_->frame->OpenReminderCount(), 1);
  // The server keeps the first save; the text appended during the run exists only in the local
  // copy, which is why its flag must stay.
  EXPECT_EQ(store.Remote("项目/a.dwg"), "changed a.dwg");
  // OnSyncPending first sets this to 0 and stops the animation, then finds a.dwg still modified
  // and calls OnMonitorFileChanged, which brings both back.
  EXPECT_EQ(app.m_MonitoredFiles.m_bChangeReported, 1);
  EXPECT_TRUE(window_->frame->status_bar().find_pane(kPaneSync)->animating);
  app.m_MonitoredFiles.StopFolderWatch();
}

TEST_F(MainFrameExchangeTest, TheDocumentCodesRunTheirOperations) {
  platform::shell::ShellRecorder shell;
  const fs::path document = desktop_.folder() / "说明.docx";
  std::ofstream(document) << "text";
  // A sent message carries just the code, so the document is placed in the application's own field
  // beforehand.
  TheApp().m_strRequestUrl = document.string();
  for (win::WParam code : {CLCMD_OPEN_CURFILE, CLCMD_VIEW_CURFILE})
    EXPECT_EQ(win::send_message(Frame(), WM_CLIENT_COMMAND, code, 0), 0);
  // One open for each of the two codes. The size is asserted first because the next line reads the
  // first element.
  ASSERT_EQ(shell.opens().size(), 2u);
  EXPECT_EQ(shell.opens()[0].file, document.string());
  // Not for the palette or Revit: insert and reference change nothing.
  for (win::WParam code : {CLCMD_INSERT_CURFILE, CLCMD_REF_CURFILE})
    EXPECT_EQ(win::send_message(Frame(), WM_CLIENT_COMMAND, code, 0), 0);
  EXPECT_EQ(shell.opens().size(), 2u);
}

}  // namespace

namespace {

// A command record the palette got.
struct PaletteRecord {
  int code = 0;
  std::string path;
  int fileId = 0, prjId = 0, dirId = 0;
  // Compares the code, the path and all three ids, so one wrong id fails a case.
  bool operator==(const PaletteRecord&) const = default;
};

// Lets a failed comparison print the record in readable form, with the ids as file/project/folder,
// for example 21/4/6.
std::ostream& operator<<(std::ostream& out, const PaletteRecord& record) {
  return out << record.code << " " << record.path << " " << record.fileId << "/" << record.prjId
             << "/" << record.dirId;
}

// Each document code as a page's call sends it, from the page's thread, after another
// document was current: the PDF reader and AutoCAD's palette get the call's own document.
TEST_F(MainFrameExchangeTest, EveryDocumentRequestRunsOnTheFieldsOfItsOwnCall) {
  platform::shell::ShellRecorder shell;
  const fs::path reader = desktop_.folder() / "AcroRd32.exe";
  std::ofstream(reader) << "reader";
  auto command = platform::registry::create_key(platform::registry::Hive::kClassesRoot,
                                                "AcroExch.Document\\Shell\\Open\\Command");
  ASSERT_TRUE(command.ok());
  ASSERT_TRUE(command.value().set_string("", "\"" + reader.string() + "\" \"%1\"").ok());

  // AutoCAD with the plug-in's palette, in this process.
  std::vector<PaletteRecord> records;
  win::CreateParams set;
  set.title = "ATELION-STANDARD 2013";
  auto acad = win::create_window(
      set, [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  ASSERT_TRUE(acad.ok());
  win::CreateParams palette;
  palette.title = kCadCommandWindowTitle;
  palette.style = win::WS_CHILD;
  palette.parent = acad.value();
  auto paletteWindow = win::create_window(palette, [&](win::Hwnd, win::Uint message, win::WParam,
                                                       win::LParam lparam) {
    // The null check must come before the next line, which dereferences lparam.
    if (message != win::WM_COPYDATA || lparam == 0)
      return win::LResult{0};
    // The sender's data is valid only during this call, so the record's text and numbers are
    // copied into records.
    const auto& data = *reinterpret_cast<const win::CopyDataStruct*>(lparam);
    auto record = ReadWorkOperateData(data.lpData, data.cbData);
    // An unreadable record is not stored, and the case then fails on the number of records. A path
    // that cannot be read is stored as "?", which matches no expected path.
    if (record.ok())
      records.push_back({record.value().nCmd, GetRecordText(record.value().szPath).value_or("?"),
                         record.value().nFileId, record.value().nPrjId, record.value().nDirId});
    return win::LResult{1};
  });
  ASSERT_TRUE(paletteWindow.ok());

  const std::string folder = (desktop_.folder() / "批阅").string();
  // The expected ids depend on the code. Every call sends 5 and 4 through SetDocument and 6 as
  // m_nCurSpecialId: opening file 21 gives 21/4/6, referencing file 23 gives 23/4/5, and inserting
  // gives -1 for all three. Viewing with file id 0 gives -1/4/6. The path stays empty here and is
  // filled in by the loop.
  struct Case {
    int code;
    const char* name;
    int fileId;
    PaletteRecord expected;  // code 0: the PDF reader gets the path
  } cases[] = {
      {CLCMD_OPEN_PDF, "审图.pdf", 0, {}},
      {CLCMD_OPEN_CURFILE, "平面图.dwg", 21, {WORK_CMD_OPEN_DWG, "", 21, 4, 6}},
      {CLCMD_INSERT_CURFILE, "图块.dwg", 22, {WORK_CMD_INSERT_BLOCK, "", -1, -1, -1}},
      {CLCMD_REF_CURFILE, "底图.dwg", 23, {WORK_CMD_REF_DWG, "", 23, 4, 5}},
      {CLCMD_VIEW_CURFILE, "新建图纸.dwg", 0, {WORK_CMD_VIEW_DWG, "", -1, 4, 6}},
  };
  CAtelionApp& app = TheApp();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    // What an earlier request left.
    app.m_strRequestUrl = desktop_.folder() / "图纸" / "之前的.dwg";
    // 99, 98 and 97 occur in no expected record, so a value left from the earlier request would
    // show up as a mismatch.
    app.m_nCurFileId = 99;
    app.m_nCurPrjId = 98;
    app.m_nCurSpecialId = 97;
    PageRequest request;
    SetDocument(request, path, c.name, c.fileId, 5, 4).Set(&CAtelionApp::m_nCurSpecialId, 6);
    // The recorder keeps the opens of all cases, so each case compares with the count before it.
    const size_t opens = shell.opens().size();
    records.clear();
    // The lambda uses c and request by reference. The future is declared after request and its
    // destructor waits for the thread, so both outlive their use.
    auto sent = std::async(std::launch::async, [&] {
      return SendPageRequest(app, WM_CLIENT_COMMAND, c.code, std::move(request));
    });
    // The request is handled on this thread, so it must keep pumping until the sender has its
    // answer; blocking on the future would leave both waiting.
    ASSERT_TRUE(testkit::WaitFor(
        [&] {
          Pump();
          // A zero wait just asks for the state and does not hold up the pumping.
          return sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        },
        kSyncWaitMs));
    if (c.expected.code == 0) {
      ASSERT_EQ(shell.opens().size(), opens + 1);
      EXPECT_EQ(shell.opens().back().file, reader.string());
      EXPECT_NE(shell.opens().back().parameters.find(path), std::string::npos)
          << shell.opens().back().parameters;
      EXPECT_TRUE(records.empty());
    } else {
      c.expected.path = path;
      // Comparing whole vectors also proves that exactly one record came.
      EXPECT_EQ(records, std::vector<PaletteRecord>{c.expected});
      EXPECT_EQ(shell.opens().size(), opens);
    }
  }
  // Clean-up only: the checks are above.
  (void)win::destroy_window(paletteWindow.value());
  (void)win::destroy_window(acad.value());
}

}  // namespace

// The plug-in's notices from another process (palette_peer) to the client's main frame
// with its browser: a check's results uploaded to pyftpdlib and reported to the test
// platform, a saved drawing's references, a closed drawing and the specialty question.
// The hand-off files are written as the client and the plug-in write them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/handoff_ini.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/main_frame.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "common/handoff/file_names.h"
#include "common/json/json_text.h"
#include "platform/profile/profile.h"
#include "platform/text/base64.h"
#include "platform/text/encoding.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "tests/handoff/palette_fixture.h"
#include "tests/mainframe/client_platform.h"

namespace handoff::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using mainframe::testing::EvaluateInView;
using mainframe::testing::PumpClientMessages;
using mainframe::testing::PumpUntil;
namespace win = platform::win;
using namespace std::chrono_literals;
using testpeers::test_platform::RecordedRequest;

// Requests() adds a slash and an operation name to this prefix, and the drawings of the check
// carry it as a full address in m_strEngineService.
constexpr const char* kEngine = "/tlweb/api/DesignEngine";
// How often the test's timer looks for the held report.
constexpr platform::win::Uint kReleaseTimerMs = 20;

// The text is turned into ANSI bytes first, so a name outside ASCII is encoded from those bytes
// and not from its UTF-8 form.
std::string Base64Ansi(const std::string& text) {
  return platform::text::base64_encode(platform::text::utf8_to_ansi(text).text);
}

// A posted body as compact JSON text (the client sends a line end and a zero byte).
std::string Compact(const std::string& body) {
  // Parsing and writing again removes differences in white space, so a body can be compared with
  // an indented literal, which goes through this function too. Text that does not parse is
  // recorded as a failure and the function still returns.
  Json::Value value;
  std::string text = body;
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
    text.pop_back();
  EXPECT_TRUE(ParseJsonText(text, value)) << text;
  std::string compact;
  WriteJsonText(value, compact);
  return compact;
}

// The first failed write ends this helper, but ASSERT_TRUE returns from the helper alone: the
// calling test goes on with the failure recorded.
void WriteIni(const char* name, const std::string& section,
              const std::vector<std::pair<std::string, std::string>>& keys) {
  for (const auto& [key, value] : keys)
    ASSERT_TRUE(
        platform::profile::write_string(GetHandoffFolder() / name, section, key, value).ok());
}

// Gives each test a client main frame whose page comes from a platform server started for that
// test. The tests then act through Notify() and look at the results in three places: the server's
// recorded requests, the page's window.calls and the list of monitored files.
class ClientNoticesTest : public PaletteFixture {
 protected:
  void SetUp() override {
    RegisterSyncResources();
    // A prompt that the test has not arranged for becomes a test failure that carries its text.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    CAtelionApp& app = TheApp();
    // The address is known once the server runs, so the server starts first, and the session gets
    // its home address before the window is created.
    app.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = server_->url("/"); });
    app.m_strCacheDir = (desktop_.folder() / "cache").string();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (desktop_.folder() / "work").string();
    });
    // These values come back in the bodies the check posts. The user id is text here; SynDwgInfo
    // is expected to carry it as the number 7, UpdateFileCheckStatus as the text "7".
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = "KEY-1";
      session.m_strUserId = "7";
      session.m_strUserName = "设计师";
    });
    fs::create_directories(app.Session().m_strWorkFolder);
    auto window = CreateClientWindow(app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    frame_ = window_->frame->hwnd();
    // The browser has to exist before a script can be evaluated in it, hence two waits. The second
    // script gives false until the document is complete and after that the type of window.calls,
    // so it equals "object" once the page is loaded and its list of calls is there.
    ASSERT_TRUE(PumpUntil([&] { return View().GetBrowser() != nullptr; }));
    ASSERT_TRUE(WaitForValue("document.readyState === 'complete' && typeof window.calls",
                             Json::Value("object")));
  }
  void TearDown() override {
    // The window goes first and its remaining messages are handled while the session still has its
    // values. The application object is shared by the tests, so what SetUp put into it is taken
    // back afterwards; the user id returns to "1", not to an empty text.
    window_.reset();
    PumpClientMessages();
    CAtelionApp& app = TheApp();
    app.m_MonitoredFiles.ClearMonitoredFiles();
    app.UpdateSession([](SessionValues& session) { session.m_strHomeUrl.clear(); });
    app.m_strCacheDir.clear();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder.clear();
      session.m_strSessionKey.clear();
      session.m_strUserId = "1";
      session.m_strUserName.clear();
    });
  }

  CAtelionView& View() { return *window_->frame->GetActiveView(); }
  Json::Value Evaluate(const std::string& script) { return EvaluateInView(View(), script); }
  // The script runs again on each round, and the comparison includes the JSON type: false does not
  // match a text.
  bool WaitForValue(const std::string& script, const Json::Value& expected) {
    return PumpUntil([&] { return Evaluate(script) == expected; });
  }
  // The palette gives the notice; posted ones are handled while this thread pumps.
  void Notify(win::Hwnd palette, int code) {
    // The lines already in the log are counted before the message is posted. A test may give the
    // same notice twice, as for the two closed drawings, and an older line must not end the wait
    // for the new one.
    const size_t logged =
        LogLines(code == PLUGIN_NOTIFY_GET_SPECIALTY ? "SPECIALTY" : "NOTIFIED").size();
    ASSERT_TRUE(win::post_message(palette, WM_TEST_NOTIFY, code, 0).ok());
    ASSERT_TRUE(PumpUntil([&] {
      return LogLines(code == PLUGIN_NOTIFY_GET_SPECIALTY ? "SPECIALTY" : "NOTIFIED").size() >
             logged;
    }));
    // The log line tells of the palette's side. A posted notice may still be in this thread's
    // queue, so it is handled here before the caller checks its effects.
    PumpClientMessages();
  }
  // Keeps the server's order, so index 0 is the earliest request for that operation. The path must
  // match in full; the method is not looked at.
  std::vector<RecordedRequest> Requests(const std::string& operation) {
    std::vector<RecordedRequest> found;
    const std::vector<RecordedRequest> all = server_->requests().value();
    for (const RecordedRequest& request : all)
      if (request.path == std::string(kEngine) + "/" + operation)
        found.push_back(request);
    return found;
  }
  // A monitored drawing in the work folder.
  void Monitor(const std::string& key, bool modified, int specialty = 0,
               const std::string& specialtyName = "") {
    // The key serves twice: as the watch path and, below the work folder, as the place of a real
    // file that is created here. The list takes over the entry, so later reads go through Entry().
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strWatchPath = key;
    entry->m_strLocalPath = (fs::path(TheApp().Session().m_strWorkFolder) / key).string();
    fs::create_directories(fs::path(entry->m_strLocalPath).parent_path());
    std::ofstream(entry->m_strLocalPath) << "drawing";
    entry->m_bModified = modified ? 1 : 0;
    entry->m_nSpecialtyId = specialty;
    entry->m_strSpecialtyName = specialtyName;
    TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  OSSFileInfo* Entry(const std::string& key) {
    // The locked list lasts for the lookup alone, so the pointer holds only as long as the entry
    // stays in the list. Look it up again after a notice; null means that the drawing is not
    // monitored.
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    return monitored->Find(key);
  }
  std::string Work(const std::string& key) const {
    return (fs::path(TheApp().Session().m_strWorkFolder) / key).string();
  }

  ui::ScriptedUser user_;
  // Declared after user_, which it points to, so that it is destroyed before it.
  ui::ScopedUser installed_{&user_};
  std::optional<testpeers::test_platform::PlatformServer> server_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(ClientNoticesTest, ACheckDoneUploadsThePdfsReportsTheDrawingsAndRefreshesThePage) {
  nsFTP::testing::CTransferFixture store;
  std::string why;
  // The store must be running before the drawings are filled in, because their port, user and
  // password are taken from it.
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  // The store's folder of the drawing's mark-ups (the sync dialog makes one level only).
  store.Seed("项目/Markup/101_3/other.pdf", "another mark-up");
  testkit::ChildProcess palette = StartPalette({});
  const win::Hwnd hPalette = GetCadCommandWindow();

  // What the client wrote before it asked for the check.
  std::vector<OSSFileInfo> drawings(2);
  for (OSSFileInfo& drawing : drawings) {
    drawing.m_nTransferType = 1;
    drawing.m_nDirId = 7;
    drawing.m_nPrjId = 5;
    drawing.m_nServerId = 9;
    drawing.m_nServerPort = store.m_peer->port;
    drawing.m_strEngineService = server_->url(kEngine);
    drawing.m_strServer = ServerText::AsSent(platform::text::Base64Text(Base64Ansi("127.0.0.1")));
    drawing.m_strUserId =
        ServerText::AsSent(platform::text::Base64Text(Base64Ansi(store.m_peer->user)));
    drawing.m_strPassword =
        ServerText::AsSent(platform::text::Base64Text(Base64Ansi(store.m_peer->password)));
  }
  drawings[0].m_strFileName = "一层.dwg";
  drawings[0].m_strLocalPath = Work("项目/一层.dwg");
  drawings[0].m_strRemotePath = "项目/一层.dwg";
  // File id and version name the mark-up folder: 101 and 3 give the 101_3 under which the PDF is
  // expected later.
  drawings[0].m_nFileId = 101;
  drawings[0].m_nFileVer = 3;
  drawings[1].m_strFileName = "二层.dwg";
  drawings[1].m_strLocalPath = Work("项目/二层.dwg");
  drawings[1].m_strRemotePath = "项目/二层.dwg";
  drawings[1].m_nFileId = 102;
  drawings[1].m_nFileVer = 1;
  // 41 is the code CheckDrawings sends. The order of this list is also the order in which the two
  // drawings are expected in the reports.
  ASSERT_TRUE(WriteCmdDataIni(41, drawings).ok());
  // What the plug-in wrote after it: two frames of the first drawing, the second one
  // plotted to a PDF; none of the second drawing.
  const fs::path pdf = desktop_.folder() / "out" / "一层平面.pdf";
  fs::create_directories(pdf.parent_path());
  std::ofstream(pdf) << "%PDF-1.4 plot";
  // The section is FDwg plus the file id, and the frames are numbered from 0 up to FCount - 1.
  // Frame 0 has a PDF and three parts in PAS0; frame 1 has neither a PDF nor a drawing code, and
  // its PAS1 has two parts.
  WriteIni(kTmpResultDataIni, "FDwg101",
           {{"FCount", "2"},
            {"DN0", "一层平面"},
            {"DC0", "A-01"},
            {"DWG0", "一层平面"},
            {"PAS0", "420,297,1"},
            {"PDF0", pdf.string()},
            {"DN1", "详图"},
            {"PAS1", "420,297"}});

  // The platform holds the first report of the check until a timer of this thread lets it
  // go: the timer fires only while the thread pumps its messages, as it does while the
  // report waits.
  testpeers::test_platform::Reply held;
  // The name ties this reply to the release() call below. With times at 1 the first report is held
  // and the second is answered at once.
  held.hold = "report";
  held.times = 1;
  ASSERT_TRUE(
      server_->set_reply("POST", std::string(kEngine) + "/UpdateFileCheckStatus", held).ok());
  bool released = false;
  auto releaser = win::create_window(
      {}, [&](win::Hwnd, win::Uint message, win::WParam, win::LParam) -> win::LResult {
        // Nothing is released until the server has recorded a report, so the hold is really met.
        // If release() fails, the flag stays false and the next tick tries again.
        if (message == win::WM_TIMER && !released && !Requests("UpdateFileCheckStatus").empty())
          released = server_->release("report").ok();
        return 0;
      });
  ASSERT_TRUE(releaser.ok());
  win::set_timer(releaser.value(), 1, kReleaseTimerMs);

  // Set up before the notice, because the sync dialog appears while the notice is handled. The
  // condition is met once the PDF is on the store.
  upload::testing::CSyncDialogCloser closer(
      user_, [&](int) { return store.RemoteExists("项目/Markup/101_3/一层平面.pdf"); });
  Notify(hPalette, PLUGIN_NOTIFY_CHECK_DONE);
  ASSERT_TRUE(PumpUntil([&] { return Requests("UpdateFileCheckStatus").size() == 2; }));
  // The exact text also rules out a second refresh, which would give "import,import".
  EXPECT_TRUE(WaitForValue("window.calls.join(',')", Json::Value("import")));
  // Had the thread stopped pumping while the first report was held, the timer could not have set
  // this flag.
  EXPECT_TRUE(released);
  // The window's procedure refers to local variables of this test, so the window is destroyed
  // before they go.
  ASSERT_TRUE(win::destroy_window(releaser.value()).ok());
  EXPECT_EQ(store.Remote("项目/Markup/101_3/一层平面.pdf"), "%PDF-1.4 plot");
  EXPECT_FALSE(fs::exists(GetHandoffFolder() / kTmpResultDataIni));

  const auto records = Requests("SynDwgInfo");
  ASSERT_EQ(records.size(), 2u);
  // PAS0 "420,297,1" gives a width of 420.0 and a height of 297.0, while frame 1 is expected
  // without either. Missing texts are sent as empty ones, but the two PDF fields are left out when
  // there is no PDF.
  EXPECT_EQ(Compact(records[0].body),
            Compact(R"({"SessionKey":"KEY-1","CurUserId":7,"CurUserName":"设计师","PMId":5,
              "FileId":101,"FileVer":3,"DwgCol":[
              {"DrawingName":"一层平面","DrawingCode":"A-01","MapsScale":"","Layout":"",
               "PageNum":"","Keyword":"","PDFFileName":"一层平面.pdf",
               "PDFFTPPath":"项目/Markup/101_3/一层平面.pdf","Extent":"","TKScale":"1.0",
               "TKScaleUserInput":"","DwgWidth":420.0,"DwgHeight":297.0,"DwgSignInfo":""},
              {"DrawingName":"详图","DrawingCode":"","MapsScale":"","Layout":"","PageNum":"",
               "Keyword":"","Extent":"","TKScale":"1.0","TKScaleUserInput":"",
               "DwgSignInfo":""}]})"));
  // A drawing without a result section still gets its record, with a null DwgCol and not an empty
  // array.
  EXPECT_EQ(Compact(records[1].body),
            Compact(R"({"SessionKey":"KEY-1","CurUserId":7,"CurUserName":"设计师","PMId":5,
              "FileId":102,"FileVer":1,"DwgCol":null})"));
  const auto checked = Requests("UpdateFileCheckStatus");
  EXPECT_EQ(Compact(checked[0].body),
            Compact(R"({"SessionKey":"KEY-1","CurUserId":"7","FileId":101,"CheckStatus":true})"));
  // The drawing without results is reported as checked as well.
  EXPECT_EQ(Compact(checked[1].body),
            Compact(R"({"SessionKey":"KEY-1","CurUserId":"7","FileId":102,"CheckStatus":true})"));
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);
}

TEST_F(ClientNoticesTest, SavedClosedAndAskedDrawingsChangeTheirEntries) {
  // Three entries for three outcomes: a.dwg takes the references and later answers the specialty
  // question, b.dwg is unmodified and c.dwg is modified.
  Monitor("项目/a.dwg", true, 12, "建筑");
  Monitor("项目/b.dwg", false);
  Monitor("项目/c.dwg", true);
  testkit::ChildProcess palette = StartPalette({});
  const win::Hwnd hPalette = GetCadCommandWindow();

  // 43: the saved drawing's references, one pair without its version.
  WriteIni(kTmpDwgXrefDataIni, "CmdData",
           {{"DwgFile", Work("项目/a.dwg")},
            {"XrefCount", "3"},
            {"XRI1", "11"},
            {"XRV1", "1"},
            {"XRI2", "12"},
            {"XRV2", ""},
            {"XRI3", "13"},
            {"XRV3", "2"}});
  // The pairs are numbered from 1 here, unlike the frames of a check. Pair 2 has the id 12 but an
  // empty version and is dropped, so 11 with 1 and 13 with 2 remain, as texts and in their order.
  Notify(hPalette, PLUGIN_NOTIFY_XREF_SAVED);
  EXPECT_EQ(Entry("项目/a.dwg")->m_strXrefInfo,
            "[{\"FileId\":\"11\",\"FileVer\":\"1\"},{\"FileId\":\"13\",\"FileVer\":\"2\"}]\n");

  // 44: an unchanged drawing leaves the list, a modified one stays.
  for (const char* key : {"项目/b.dwg", "项目/c.dwg"}) {
    SCOPED_TRACE(key);
    WriteIni(kTmpDwgBackDataIni, "CmdData", {{"ClosedDwgFile", Work(key)}});
    Notify(hPalette, PLUGIN_NOTIFY_DWG_CLOSED);
    // The hand-off file is gone after each notice, also when the drawing stays in the list.
    EXPECT_FALSE(fs::exists(GetHandoffFolder() / kTmpDwgBackDataIni));
  }
  EXPECT_EQ(Entry("项目/b.dwg"), nullptr);
  EXPECT_NE(Entry("项目/c.dwg"), nullptr);

  // 54506: the answer is the message's result, the name goes into the file.
  const fs::path asked = GetHandoffFolder() / kTmpDwgGetMsgDataIni;
  // The second path ends in the same folder and file name as the monitored drawing but lies
  // outside the work folder. It must not match, so the answer is -1 with an empty name.
  struct Case {
    std::string drawing;
    int id;
    const char* name;
  } cases[] = {
      {Work("项目/a.dwg"), 12, "建筑"},
      {(desktop_.folder() / "elsewhere" / "项目" / "a.dwg").string(), -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawing);
    ASSERT_TRUE(WriteDwgGetMsgIni(c.drawing, 101, 5, 3).ok());
    Notify(hPalette, PLUGIN_NOTIFY_GET_SPECIALTY);
    EXPECT_EQ(LogLines("SPECIALTY").back(), "SPECIALTY " + std::to_string(c.id));
    EXPECT_EQ(platform::profile::get_string(asked, "CmdData", "CurrSpealName", "<none>", 260),
              c.name);
  }
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);
}

}  // namespace
}  // namespace handoff::testing

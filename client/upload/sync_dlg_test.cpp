// The sync dialog as a person uses it: the queue against the test platform's engine
// service and a pyftpdlib store, with the clicks a person gives after the status query
// and the close once the run has ended.
#include "client/upload/sync_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/download/progress_dlg.h"
#include "client/download/testing/progress_fixture.h"
#include "client/handoff/pump_messages.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "common/json/json_text.h"
#include "platform/objstore/http_io.h"
#include "platform/text/base64.h"
#include "platform/text/case.h"
#include "platform/ui/frames/frame.h"
#include "platform/ui/paint/image.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "testkit/child_process.h"
#include "testpeers/objstore/objstore_server.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using download::testing::CProgressTest;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::WriteFileBytes;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::RecordedRequest;
using testpeers::test_platform::Reply;

// Set as the dialog's engine service through m_platform->url, and joined with "/" and an operation
// name both to script replies and to find recorded requests, so the two sides agree on one path.
constexpr const char* kEngine = "/tlweb/api/DesignEngine";

// The dialog with a person's clicks: `afterQuery` once the status query is done, a close
// after every run, and optionally a close during the first transfer.
class CScriptedSync : public CDlgSync {
 public:
  // Called at the end of QueryFileStatus with the replies already shown in the rows. Clicks given
  // here are posted, so they take effect after the callback has returned.
  std::function<void(CScriptedSync&)> m_afterQuery;
  // Pump runs many times during a transfer; the second flag limits the close to one click and lets
  // a test prove that the click was given.
  bool m_bCloseDuringTransfer = false;
  bool m_bClosedDuringTransfer = false;
  // The status cells (text and colour) when the last run ended; the rows go with the
  // dialog.
  std::vector<std::string> m_statusTexts;
  // Parallel to m_statusTexts: entry i of both belongs to grid row i.
  std::vector<ui::Colour> m_statusColours;
  std::vector<std::string> m_xrefTexts;
  // Which of the start button and the queue's buttons could be clicked when the run ended.
  std::map<int, bool> m_enabledAfterRun;
  std::string m_startTextAfterRun;  // button 1's text when the run ended

  // Posting instead of sending lets the caller finish first, and several clicks are handled in the
  // order given. That is how a test can choose an operation and then start the run.
  void Click(int id) {
    // A click that cannot reach the dialog leaves it running: the test would mean nothing.
    EXPECT_TRUE(
        win::post_message(hwnd(), win::WM_COMMAND, ui::make_command_wparam(id, ui::BN_CLICKED), 0)
            .ok());
  }
  // One text per row, in queue order. It reads live grid cells, so it has to be called while the
  // dialog still exists.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < Grid().row_count(); ++i)
      texts.push_back(Grid().row(i)->item(column)->text());
    return texts;
  }

 protected:
  // The base step goes first, so that the callback sees the operations and status texts the
  // replies led to and can change them before a run reads them.
  void QueryFileStatus() override {
    CDlgSync::QueryFileStatus();
    if (m_afterQuery)
      m_afterQuery(*this);
  }
  // The base call returns when the whole run is over, also when the check pass ended it early.
  // What is copied afterwards is therefore the final state, taken before the close destroys the
  // rows.
  void RunSync() override {
    CDlgSync::RunSync();
    m_statusTexts = Column(kColumnStatus);
    m_xrefTexts = Column(kColumnXref);
    // The colours are appended one by one, unlike the texts, which are assigned whole; without the
    // clear a second run in one dialog would leave the first run's colours in front.
    m_statusColours.clear();
    for (int i = 0; i < Grid().row_count(); ++i)
      m_statusColours.push_back(Grid().row(i)->item(kColumnStatus)->text_colour());
    for (int id : {ui::IDOK, IDC_SYNC_CLEAR, IDC_SYNC_ALL_OVERWRITE, IDC_SYNC_ALL_NEW_VERSION})
      m_enabledAfterRun[id] = item(id)->enabled();
    m_startTextAfterRun = item_text(ui::IDOK);
    // The run has reset its running flag by now, so this close is handled as that of an idle
    // dialog. Without it the modal Run would go on waiting for a person.
    Click(ui::IDCANCEL);
  }
  // The scripted actions come before the base pump, so a click posted here is already queued when
  // the dialog is next served.
  void Pump() override {
    if (m_bCloseDuringTransfer && !m_bClosedDuringTransfer) {
      m_bClosedDuringTransfer = true;
      Click(ui::IDCANCEL);
    }
    if (m_duringTransfer) {
      // The callback is taken out of the member before it is called, so a pump nested inside it
      // finds nothing to run again. The explicit null is needed because a moved-from std::function
      // has no specified content.
      auto once = std::move(m_duringTransfer);
      m_duringTransfer = nullptr;
      once();
    }
    // An empty m_pictureOf means no picture is wanted; once m_picture is filled, later pumps leave
    // it alone, so the first suitable moment is the one kept.
    if (!m_pictureOf.empty() && m_picture.empty())
      TakePictureWhenHalfSent();
    CDlgSync::Pump();
  }

  // The dialog's picture once the row of `m_pictureOf` is halfway.
  void TakePictureWhenHalfSent() {
    // The row is found by file name, and the picture is taken at the first pump that sees its
    // progress at 40 or more. Uploads advance in blocks, so an exact value could be stepped over.
    for (int i = 0; i < Grid().row_count(); ++i) {
      auto* row = static_cast<CUpLoadGridRow*>(Grid().row(i));
      if (row->Item() && row->Item()->m_strName == m_pictureOf &&
          row->ProgressItem()->int_value() >= 40)
        m_picture = ui::render_window(hwnd());
    }
  }

 public:
  // Runs once, from the first pump of a transfer.
  std::function<void()> m_duringTransfer;
  // Must equal the item's m_strName, thus the bare file name without a folder.
  std::string m_pictureOf;
  ui::Image m_picture;
};

// Gives each test its own platform server and FTP store with a known session, and wraps the
// dialog's parallel lists in helpers. A test scripts replies, makes files, calls Run, and then
// compares the recorded requests and stored files with what the dialog showed.
class SyncDlgTest : public CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    auto server = PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_platform.emplace(std::move(server.value()));
    std::string why;
    ASSERT_TRUE(m_ftp.Start(EServer::kPyftpdlib, why)) << why;
    // The seeded file brings the folder "项目" into being. Uploads go into it, and a row whose
    // remote folder is absent fails, as the tests with "/无/此/" show.
    m_ftp.Seed("项目/old.txt", "old");
    CAtelionApp& app = TheApp();
    // These values come back in the requests: "key-1" as SessionKey and "42" as CurUserId. The id
    // is text here, but the registration sends it as a number.
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = "key-1";
      session.m_strUserId = "42";
      session.m_strUserName = "设计师";
    });
  }
  // Server id 9 and project id 5 are distinct on purpose of the checks: they reappear as FTPId and
  // PMId in a registration, so a mix-up of the two would show.
  void SetUpDialog(CScriptedSync& dlg) {
    dlg.SetServer({.nTransferType = kTransferFtp,
                   .strServer = "127.0.0.1",
                   .strUser = m_ftp.m_peer->user,
                   .strPassword = m_ftp.m_peer->password,
                   .nPort = m_ftp.m_peer->port,
                   .nServerId = 9,
                   .strEngineService = m_platform->url(kEngine)},
                  5, 0);
  }
  // Local files of these names with a little content each; a ".png" is a real picture.
  std::vector<std::string> MakeFiles(const std::vector<std::string>& names) {
    // The name decides the content. A ".png" needs to be a real picture for its thumbnail, a name
    // starting with "empty" gets 0 bytes and so trips the run's check pass, and other files get
    // 3000 bytes.
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      const std::string path = L(name);
      if (name.ends_with(".png"))
        EXPECT_TRUE(ui::Image(20, 10, ui::rgb(10, 200, 30)).save_png(path).ok());
      else if (name.starts_with("empty"))
        WriteFileBytes(path, "");
      else
        WriteFileBytes(path, PatternBytes(3000, static_cast<unsigned>(name.size())));
      paths.push_back(path);
    }
    return paths;
  }
  // Fills the lists a test does not care about: folder id 7, version 1, no reference text,
  // file-attribute id 11. registerFlags, and versions and xrefs when given, must have one entry
  // per path, since the dialog takes parallel lists.
  int Run(CScriptedSync& dlg, const std::vector<std::string>& paths,
          const std::vector<std::uint32_t>& registerFlags,
          const std::vector<std::uint32_t>& versions = {},
          const std::vector<std::string>& xrefs = {}) {
    // The remote names carry no version yet. For a registered file the run replaces the last part,
    // so "/项目/plan.dwg" at version 1 is stored as "/项目/plan-$1$.dwg"; an unregistered file keeps
    // the name given here.
    std::vector<std::string> remotes;
    for (const std::string& path : paths)
      remotes.push_back("/项目/" + stdfs::path(path).filename().string());
    const std::size_t n = paths.size();
    return dlg.Run(paths, remotes, std::vector<std::uint32_t>(n, 7),
                   versions.empty() ? std::vector<std::uint32_t>(n, 1) : versions, registerFlags,
                   xrefs.empty() ? std::vector<std::string>(n, "") : xrefs, 11);
  }
  // `xref` goes into the reply as it stands: no quote or backslash.
  void ScriptStatus(const std::string& name, int status, int version,
                    const std::string& xref = "") {
    // As the tests below use it, status 1 lets the file go up by itself and status 2 makes the row
    // wait for the user.
    Reply reply;
    reply.body = "{\"FileStatus\":" + std::to_string(status) +
                 ",\"FileVer\":" + std::to_string(version) +
                 ",\"ErrorMsg\":\"\",\"DwgXrefInfo\":\"" + xref + "\"}";
    // The match limits the reply to one file name; other files in the same queue still get the
    // test platform's own answer.
    reply.match = {{"FileName", name}};
    ASSERT_TRUE(m_platform->set_reply("GET", std::string(kEngine) + "/GetFileStatus", reply).ok());
  }
  // Returns the matching requests in the order they were recorded. They pile up over a test, so a
  // test that counts them in several cases has to call clear_requests before each case.
  std::vector<RecordedRequest> Requests(const std::string& operation) {
    std::vector<RecordedRequest> out;
    auto recorded = m_platform->requests();
    EXPECT_TRUE(recorded.ok());
    for (const RecordedRequest& r : recorded.value())
      if (platform::text::equals_ignore_case(r.path, std::string(kEngine) + "/" + operation))
        out.push_back(r);
    return out;
  }
  static Json::Value Body(const RecordedRequest& request) {
    // One trailing NUL is removed because it is not part of the JSON text. A body that still does
    // not parse fails the expectation and prints the text.
    std::string text = request.body;
    if (!text.empty() && text.back() == '\0')
      text.pop_back();
    Json::Value value;
    EXPECT_TRUE(ParseJsonText(text, value)) << text;
    return value;
  }

  // Optional because the server exists only after start() has succeeded; SetUp fills it, and a
  // failed start ends SetUp before it is used.
  std::optional<PlatformServer> m_platform;
  CTransferFixture m_ftp;
};

// No click is scripted here. The rows need no decision, so the run has to begin without the start
// button, and the answer 1 shows that it reached its end.
TEST_F(SyncDlgTest, NewFilesStartByThemselvesAndAreRegistered) {
  CScriptedSync dlg;
  SetUpDialog(dlg);
  // The three files cover three ways through the run: a picture with a shell thumbnail, a drawing
  // with a version year, and a file that is uploaded but not registered. The last one still counts
  // as synchronised.
  const auto paths = MakeFiles({"a.png", "plan.dwg", "note.txt"});
  EXPECT_EQ(Run(dlg, paths, {1, 1, 0}), 1);

  // Only registered files are asked for, with the pairs in their order.
  const auto status = Requests("GetFileStatus");
  ASSERT_EQ(status.size(), 2u);
  // Compared as a whole string, so the order of the pairs and the escaping of the dot as %2E are
  // fixed along with the values.
  EXPECT_EQ(
      status[1].query,
      "SessionKey=key-1&CurUserId=42&FileName=plan%2Edwg&DirId=7&OwnerUserId=42&GetFileXref=1");
  // A new file adds nothing to its version: 1 + 0 gives "-$1$" before the extension. note.txt
  // below is not registered and so stays without a version.
  EXPECT_EQ(m_ftp.Remote("项目/a-$1$.png").size(), stdfs::file_size(paths[0]));
  EXPECT_TRUE(m_ftp.RemoteExists("项目/plan-$1$.dwg"));
  EXPECT_TRUE(m_ftp.RemoteExists("项目/note.txt"));

  const auto registered = Requests("SynFileInfo");
  ASSERT_EQ(registered.size(), 2u);
  // Rows are handled in queue order, so the first registration is that of a.png and the second
  // that of plan.dwg.
  const Json::Value png = Body(registered[0]);
  const Json::Value dwg = Body(registered[1]);
  const std::map<std::string, Json::ValueType> types = {
      {"SessionKey", Json::stringValue},
      {"CurUserId", Json::intValue},
      {"AddUserId", Json::intValue},
      {"AddUserName", Json::stringValue},
      {"OperType", Json::intValue},
      {"DirId", Json::intValue},
      {"PMId", Json::intValue},
      {"FTPId", Json::intValue},
      {"FileName", Json::stringValue},
      {"FileSize", Json::intValue},
      {"FileEditTime", Json::stringValue},
      {"NewVer", Json::intValue},
      {"FTPPath", Json::stringValue},
      {"FileVerDes", Json::stringValue},
      {"DwgXrefInfo", Json::stringValue},
      {"FileAttrId", Json::intValue},
  };
  // A const Json::Value answers null for a missing key, so comparing the type also proves that the
  // key is there. It catches a number sent as text, which a comparison of values alone might let
  // through.
  for (const auto& [key, type] : types) {
    SCOPED_TRACE(key);
    EXPECT_EQ(dwg[key].type(), type);
  }
  // The registered size is that of the bytes the store holds.
  EXPECT_EQ(png["FileSize"].asUInt64(), m_ftp.Remote("项目/a-$1$.png").size());
  EXPECT_EQ(dwg["FileSize"].asUInt64(), m_ftp.Remote("项目/plan-$1$.dwg").size());
  EXPECT_EQ(dwg["FileSize"].asUInt64(), stdfs::file_size(paths[1]));
  EXPECT_EQ(dwg["CurUserId"].asInt(), 42);
  EXPECT_EQ(dwg["FileName"].asString(), "plan.dwg");
  EXPECT_EQ(dwg["FTPPath"].asString(), "/项目/plan-$1$.dwg");
  EXPECT_EQ(dwg["OperType"].asInt(), kUploadNewFile);
  EXPECT_EQ(dwg["PMId"].asInt(), 5);
  EXPECT_EQ(dwg["FTPId"].asInt(), 9);
  EXPECT_EQ(dwg["FileAttrId"].asInt(), 11);
  // The file holds pattern bytes and no drawing, so 2000 is the year expected for a file whose
  // version cannot be read from its content.
  EXPECT_EQ(dwg["CADVer"].asInt(), 2000);
  // No thumbnail source is set in this test, so the drawing has no picture and the key is left out
  // altogether instead of being sent empty.
  EXPECT_FALSE(dwg.isMember("ThumbData"));
  EXPECT_TRUE(png.isMember("ThumbData"));
  EXPECT_FALSE(png.isMember("CADVer"));
  EXPECT_EQ(dlg.m_statusTexts, (std::vector<std::string>{"同步完成", "同步完成", "同步完成"}));
  EXPECT_EQ(dlg.m_statusColours, (std::vector<ui::Colour>(3, kTextGreen)));
}

// A drawing the server reports without references ("[]") shows an empty reference cell,
// and its record sends the text on as it came; references show as they are.
TEST_F(SyncDlgTest, AReferenceCellIsEmptyForADrawingWithoutReferences) {
  ScriptStatus("none.dwg", 1, 1, "[]");
  // This text goes in through the queue and not through ScriptStatus, whose hand-built JSON would
  // be broken by the quotes in it.
  const std::string refs = "[{\"Id\":12,\"Ver\":3,\"Name\":\"底图.dwg\"}]";
  CScriptedSync dlg;
  SetUpDialog(dlg);
  const auto paths = MakeFiles({"none.dwg", "refs.dwg"});
  EXPECT_EQ(Run(dlg, paths, {1, 1}, {}, {"", refs}), 1);
  // The cells show what the user sees, the records below what the server gets; for "[]" the two
  // differ, so both are compared.
  EXPECT_EQ(dlg.m_xrefTexts, (std::vector<std::string>{"", refs}));
  const auto registered = Requests("SynFileInfo");
  ASSERT_EQ(registered.size(), 2u);
  EXPECT_EQ(Body(registered[0])["DwgXrefInfo"].asString(), "[]");
  EXPECT_EQ(Body(registered[1])["DwgXrefInfo"].asString(), refs);
}

// With a main window, a drawing's record carries the picture its drawing-tools control
// drew, beside the version; a drawing it cannot draw (answer 0) sends the version alone.
TEST_F(SyncDlgTest, ADrawingSendsTheMainWindowsThumbnail) {
  const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + "picture bytes";
  std::vector<std::string> asked;
  // The callback holds references to this test's locals but is stored in the application object,
  // which outlives them. It therefore has to be taken out again before the test ends.
  TheApp().m_dwgThumbnailSource = [&](const std::string& strDwgPath, std::string& strBytes) {
    asked.push_back(stdfs::path(strDwgPath).filename().string());
    // Answering 0 leaves strBytes untouched; the registration then omits ThumbData, yet still adds
    // CADVer.
    if (stdfs::path(strDwgPath).filename() != "plan.dwg")
      return 0;
    strBytes = picture;
    return 1;
  };
  CScriptedSync dlg;
  SetUpDialog(dlg);
  const auto paths = MakeFiles({"plan.dwg", "broken.dwg"});
  // The result is kept in a variable so that the source can be reset before any ASSERT has a
  // chance to leave the test.
  const int result = Run(dlg, paths, {1, 1});
  TheApp().m_dwgThumbnailSource = nullptr;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"plan.dwg", "broken.dwg"}));
  const auto registered = Requests("SynFileInfo");
  ASSERT_EQ(registered.size(), 2u);
  const Json::Value drawn = Body(registered[0]);
  const Json::Value broken = Body(registered[1]);
  EXPECT_EQ(platform::text::base64_decode(drawn["ThumbData"].asString()), picture);
  EXPECT_EQ(drawn["CADVer"].asInt(), 2000);
  EXPECT_FALSE(broken.isMember("ThumbData"));
  EXPECT_TRUE(broken.isMember("CADVer"));
}

TEST_F(SyncDlgTest, AnOverwritableRowWaitsForTheUsersChoice) {
  // The server reports version 3 in both cases. Overwriting keeps it, giving plan-$3$ and NewVer
  // 3. A new version uploads as 3 + 1, plan-$4$, and the registration raises the item's version by
  // one as well, so NewVer is 4. The remote names differ, so the file left by the first case
  // cannot satisfy the second.
  const struct {
    const char* name;
    int button;
    const char* remote;
    int newVer;
    int operType;
  } cases[] = {
      {"all overwrite", IDC_SYNC_ALL_OVERWRITE, "项目/plan-$3$.dwg", 3, kUploadOverwrite},
      {"all new version", IDC_SYNC_ALL_NEW_VERSION, "项目/plan-$4$.dwg", 4, kUploadNewVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_platform->clear_requests().ok());
    ScriptStatus("plan.dwg", 2, 3);
    CScriptedSync dlg;
    SetUpDialog(dlg);
    // Stays false if the callback is not reached, so the check below also proves that the query
    // step ran.
    bool waited = false;
    dlg.m_afterQuery = [&](CScriptedSync& d) {
      // Read before the clicks: an enabled button still bearing the start text means the dialog
      // did not begin the run by itself.
      waited = d.item(ui::IDOK)->enabled() && d.item_text(ui::IDOK) == kStartText;
      // The choice has to be posted before the start, because the run reads each row's operation
      // cell when it comes to that row.
      d.Click(c.button);
      d.Click(ui::IDOK);
    };
    const auto paths = MakeFiles({"plan.dwg"});
    EXPECT_EQ(Run(dlg, paths, {1}), 1);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(m_ftp.RemoteExists(c.remote));
    const auto registered = Requests("SynFileInfo");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(Body(registered[0])["NewVer"].asInt(), c.newVer);
    EXPECT_EQ(Body(registered[0])["OperType"].asInt(), c.operType);
  }
}

TEST_F(SyncDlgTest, RowsThatAreNotAllUploadedMakeTheCloseAnswerTwo) {
  {
    SCOPED_TRACE("a row set to not upload");
    // Status 2 keeps the run from starting, which leaves time to change the operation cell in the
    // callback.
    ScriptStatus("skip.dwg", 2, 1);
    CScriptedSync dlg;
    SetUpDialog(dlg);
    dlg.m_afterQuery = [](CScriptedSync& d) {
      // The run takes the operation from the cell's text, so setting the text is enough. A skipped
      // row is not counted as synchronised: 1 of 2 leaves the dialog not done, and the answer is
      // 2.
      d.Grid().row(1)->item(kColumnOperation)->set_text(kOperationSkip);
      d.Click(ui::IDOK);
    };
    const auto paths = MakeFiles({"up.txt", "skip.dwg"});
    EXPECT_EQ(Run(dlg, paths, {0, 1}), 2);
    EXPECT_TRUE(m_ftp.RemoteExists("项目/up.txt"));
    EXPECT_FALSE(m_ftp.RemoteExists("项目/skip-$1$.dwg"));
  }
  {
    SCOPED_TRACE("an empty file ends the run before any transfer");
    // The check pass measures all rows before the first transfer. first.txt has 3000 bytes and
    // passes, empty.txt has 0 and brings up this box, and the run returns with nothing sent.
    m_user.answer("[empty.txt]文件可能被打开，请在同步之前关闭打开的文件！", ui::IDOK);
    CScriptedSync dlg;
    SetUpDialog(dlg);
    const auto paths = MakeFiles({"first.txt", "empty.txt"});
    EXPECT_EQ(Run(dlg, paths, {0, 0}), 2);
    EXPECT_FALSE(m_ftp.RemoteExists("项目/first.txt"));
    // The box list covers the whole test so far, so this also shows that the skipped row above
    // raised no box.
    EXPECT_EQ(BoxTexts().size(), 1u);
  }
  {
    SCOPED_TRACE("a failing row ends only itself");
    CScriptedSync dlg;
    dlg.SetServer({.nTransferType = kTransferFtp,
                   .strServer = "127.0.0.1",
                   .strUser = m_ftp.m_peer->user,
                   .strPassword = m_ftp.m_peer->password,
                   .nPort = m_ftp.m_peer->port,
                   .nServerId = 9,
                   .strEngineService = m_platform->url(kEngine)},
                  5, 0);
    const auto paths = MakeFiles({"one.txt", "two.txt"});
    std::vector<std::string> remotes = {"/无/此/one.txt", "/项目/two.txt"};
    // The lists are given directly because the helper puts every file into "/项目/", while the first
    // row here needs a folder that does not exist.
    EXPECT_EQ(dlg.Run(paths, remotes, {7, 7}, {1, 1}, {0, 0}, {"", ""}, 0), 2);
    EXPECT_EQ(dlg.m_statusTexts,
              (std::vector<std::string>{"服务器文件目录/无/此/不存在！", "同步完成"}));
    EXPECT_EQ(dlg.m_statusColours, (std::vector<ui::Colour>{kTextRed, kTextGreen}));
    EXPECT_TRUE(m_ftp.RemoteExists("项目/two.txt"));
  }
}

// Once every row reads "同步完成" the run is over for good: the start button and the two bulk
// choices are off, and only the queue can still be cleared. A run that left a row unsent
// keeps every choice for the next one.
TEST_F(SyncDlgTest, TheBulkChoicesGoOffOnceEveryRowIsSynchronised) {
  // The second case loses its first row to a missing folder, so 1 of 2 rows is synchronised and
  // the dialog counts as not done.
  const struct {
    const char* name;
    const char* firstRemote;
    bool allDone;
  } cases[] = {
      {"every row synchronised", "/项目/one.txt", true},
      {"a row failed", "/无/此/one.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedSync dlg;
    SetUpDialog(dlg);
    const auto paths = MakeFiles({"one.txt", "two.txt"});
    std::vector<std::string> remotes = {c.firstRemote, "/项目/two.txt"};
    EXPECT_EQ(dlg.Run(paths, remotes, {7, 7}, {1, 1}, {0, 0}, {"", ""}, 0), c.allDone ? 1 : 2);
    // After a run the queue's buttons are enabled again first, and the two bulk choices are
    // switched off only when all is done; comparing the whole map checks that final state and not
    // a step on the way.
    EXPECT_EQ(dlg.m_enabledAfterRun, (std::map<int, bool>{{ui::IDOK, !c.allDone},
                                                          {IDC_SYNC_CLEAR, true},
                                                          {IDC_SYNC_ALL_OVERWRITE, !c.allDone},
                                                          {IDC_SYNC_ALL_NEW_VERSION, !c.allDone}}));
  }
}

TEST_F(SyncDlgTest, BadStatusRepliesEndTheirRowOrStopTheAsking) {
  // Only x.dwg gets the scripted reply; y.dwg shows whether the asking went on. An empty or
  // unparsable reply stops it, so y.dwg is not asked about and its operation stays empty. A
  // readable reply ends at most its own row, and y.dwg goes up.
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> operations;  // after the query
    std::vector<std::string> statuses;    // after the query
    // Requests for both files together: 1 when the first reply stopped the asking, 2 when it went
    // on.
    std::size_t asked;
    int result;
    const char* stored;  // the first file's remote name, "" when not uploaded
  } cases[] = {
      {"an empty reply", "", {"", ""}, {"", "待同步"}, 1, 2, ""},
      {"not JSON", "<html>", {"", ""}, {"获取状态错误", "待同步"}, 1, 2, ""},
      {"a status out of range",
       R"({"FileStatus":7,"FileVer":2})",
       {"无修改权", "上传新文件"},
       {"待同步", "待同步"},
       2,
       2,
       ""},
      {"no right",
       R"({"FileStatus":0,"FileVer":2,"ErrorMsg":"无权限"})",
       {"无法上传", "上传新文件"},
       {"无权限", "待同步"},
       2,
       2,
       ""},
      {"version 0",
       R"({"FileStatus":1,"FileVer":0})",
       {"上传新文件", "上传新文件"},
       {"待同步", "待同步"},
       2,
       1,
       "项目/x-$1$.dwg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset the reply of the case before could still answer for x.dwg, and without the
    // clear its requests would be counted again.
    ASSERT_TRUE(m_platform->reset_replies().ok());
    ASSERT_TRUE(m_platform->clear_requests().ok());
    Reply reply;
    reply.body = c.body;
    reply.match = {{"FileName", "x.dwg"}};
    ASSERT_TRUE(m_platform->set_reply("GET", std::string(kEngine) + "/GetFileStatus", reply).ok());
    CScriptedSync dlg;
    SetUpDialog(dlg);
    std::vector<std::string> operations, statuses;
    // Copied before the run, which writes its own texts into the status column.
    dlg.m_afterQuery = [&](CScriptedSync& d) {
      operations = d.Column(kColumnOperation);
      statuses = d.Column(kColumnStatus);
    };
    const auto paths = MakeFiles({"x.dwg", "y.dwg"});
    EXPECT_EQ(Run(dlg, paths, {1, 1}), c.result);
    EXPECT_EQ(operations, c.operations);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(Requests("GetFileStatus").size(), c.asked);
    // The "version 0" case is the one with a name here: a version of 0 is uploaded as version 1,
    // hence x-$1$.dwg.
    if (*c.stored) {
      EXPECT_TRUE(m_ftp.RemoteExists(c.stored));
    }
    // Nothing goes up for a row whose operation is still empty.
    EXPECT_EQ(m_ftp.RemoteExists("项目/y-$1$.dwg"), c.asked == 2);
  }
}

// The main window: counts the monitored-file notices it is sent.
class CNoticeWindow : public ui::Frame {
 public:
  int m_nNotices = 0;

 protected:
  // The notice is counted and then passed on, so the frame otherwise behaves as usual.
  win::LResult window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) override {
    if (message == kMonitorFileChangedMessage)
      ++m_nNotices;
    return ui::Frame::window_proc(message, wparam, lparam);
  }
};

TEST_F(SyncDlgTest, ClearingTheQueueClearsTheMonitoredFilesAndTellsTheMainWindow) {
  CNoticeWindow main;
  ASSERT_TRUE(main.create_frame(ui::FrameParams{"MainFrame", "主窗口", win::WS_POPUP,
                                                win::Rect{0, 0, 100, 100}})
                  .ok());
  CAtelionApp& app = TheApp();
  // The application keeps only the handle, and the window dies with this test, so the handle is
  // put back to kNoWindow at the end. The checks in between are EXPECTs, which do not leave the
  // test early.
  app.m_hMainWnd = main.hwnd();
  {
    // The block ends the hold on the list before the dialog opens, since clearing the queue has to
    // work on the same list.
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    monitored->push_back(std::make_unique<OSSFileInfo>());
  }
  m_user.answer("确定要清除同步队列吗，如果选择【是】将清除队列？", ui::IDYES);
  // Status 2 keeps the row waiting, so no run begins. The scripted close after a run therefore
  // does not come, and the callback below has to click it itself.
  ScriptStatus("plan.dwg", 2, 1);
  CScriptedSync dlg;
  SetUpDialog(dlg);
  const auto paths = MakeFiles({"plan.dwg"});
  // The clear runs before the close: the clicks arrive in order.
  dlg.m_afterQuery = [](CScriptedSync& d) {
    d.Click(IDC_SYNC_CLEAR);
    d.Click(ui::IDCANCEL);
  };
  EXPECT_EQ(Run(dlg, paths, {1}), 2);
  {
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    EXPECT_TRUE(monitored->empty());
  }
  // The notice may still be in this thread's queue when Run returns; it reaches the window's count
  // only once messages are served.
  PumpMessages();
  EXPECT_EQ(main.m_nNotices, 1);
  EXPECT_FALSE(m_ftp.RemoteExists("项目/plan-$1$.dwg"));
  app.m_hMainWnd = win::kNoWindow;
}

TEST_F(SyncDlgTest, AChangeToTheFileBeingUploadedCancelsTheRun) {
  CScriptedSync dlg;
  SetUpDialog(dlg);
  const auto paths = MakeFiles({"a.txt", "b.txt"});
  // What the folder watcher does when another program writes the file.
  dlg.m_duringTransfer = [&] { TheApp().m_MonitoredFiles.NotifySyncDialogFileChanged(paths[0]); };
  // The file on the disk is not touched, only the notice is given. The upload itself thus
  // succeeds, and the run stops at the cancel check after the row; the counterpart with a real
  // write is further below.
  EXPECT_EQ(Run(dlg, paths, {0, 0}), 2);
  // The first row reads as cancelled although its file was stored, because the cancel text is
  // written after the row's own result. The second row keeps its waiting text since the loop ended
  // before it.
  EXPECT_EQ(dlg.m_statusTexts, (std::vector<std::string>{"同步被取消或终止", "待同步"}));
  // The FTP file under way runs to its end; the next one is not started.
  EXPECT_TRUE(m_ftp.RemoteExists("项目/a.txt"));
  EXPECT_FALSE(m_ftp.RemoteExists("项目/b.txt"));
}

TEST_F(SyncDlgTest, PictureMidRunShowsTheRowsInTheirColours) {
  // The one row that needs a decision; without the start click below the run would not begin.
  ScriptStatus("总平面图.dwg", 2, 3);
  CScriptedSync dlg;
  SetUpDialog(dlg);
  dlg.m_afterQuery = [](CScriptedSync& d) { d.Click(ui::IDOK); };
  dlg.m_pictureOf = "大样图.dwg";
  auto paths = MakeFiles({"说明.txt", "效果图.png", "总平面图.dwg", "大样图.dwg", "目录.xlsx"});
  // Replaces the 3000 bytes with 4 MiB (4 << 20), so that the dialog is pumped often enough during
  // the transfer for the progress to be seen midway.
  WriteFileBytes(paths[3], PatternBytes(4 << 20, 3));
  // The first row fails on its missing folder and the second is finished before the pictured file
  // begins, so a red and a green status are already on the screen. The failure also makes the
  // answer 2.
  std::vector<std::string> remotes = {"/无/此/说明.txt", "/项目/效果图.png", "/项目/总平面图.dwg",
                                      "/项目/大样图.dwg", "/项目/目录.xlsx"};
  EXPECT_EQ(dlg.Run(paths, remotes, {7, 7, 7, 7, 7}, {1, 1, 1, 1, 1}, {0, 0, 1, 0, 0},
                    {"", "", "A01.dwg;A02.dwg", "", ""}, 0),
            2);
  ASSERT_FALSE(dlg.m_picture.empty());
  // With the variable set, the picture is kept in that directory for a person to look at;
  // otherwise it goes to the test's local folder.
  const char* dir = std::getenv("ATELION_UI_PNG_DIR");
  const stdfs::path png = dir ? stdfs::path(dir) / "sync_dialog.png" : Local() / "sync.png";
  EXPECT_TRUE(dlg.m_picture.save_png(png).ok());
  // Red, blue and green texts are in the picture.
  bool red = false, blue = false, green = false;
  for (int y = 0; y < dlg.m_picture.height(); ++y)
    for (int x = 0; x < dlg.m_picture.width(); ++x) {
      // The bounds are loose because the edges of letters are blended with the background. One
      // pixel of each colour is enough: (230, 30, 30) counts as red, and (0, 128, 0) as green,
      // whose lower bound is 100 and not 200.
      const ui::Colour c = dlg.m_picture.pixel(x, y);
      red = red || (ui::red_of(c) > 200 && ui::green_of(c) < 60 && ui::blue_of(c) < 60);
      blue = blue || (ui::blue_of(c) > 200 && ui::red_of(c) < 60 && ui::green_of(c) < 60);
      green = green || (ui::green_of(c) > 100 && ui::red_of(c) < 40 && ui::blue_of(c) < 40);
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(green);
}

// A refused drawing record is told in the rows of the PDFs its frames name, or in a box
// when it names none, and the dialog is not done: its start button is offered again.
TEST_F(SyncDlgTest, DrawingRecordsCountAsPostedOnlyWhenEveryPostAnswered200) {
  // The middle case guards against a later success hiding an earlier refusal. Its record names no
  // frame, so the refusal goes to a box and the row stays green. In the last case the frame names
  // the row, which turns red, and no box appears.
  const struct {
    const char* name;
    int firstStatus;
    bool firstNamesTheRow;
    int result;
    const char* rowText;
    const char* box;
    const char* startText;
  } cases[] = {
      {"every post answered 200", 200, false, 1, "同步完成", nullptr, "同步完成"},
      {"the first post refused, the last answered 200", 500, false, 2, "同步完成",
       "图纸信息提交失败：服务器拒绝了提交的数据（HTTP 500）", "开始同步"},
      {"a refused record whose frame names the row", 400, true, 2, "提交数据错误", nullptr,
       "开始同步"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_platform->reset_replies().ok());
    ASSERT_TRUE(m_platform->clear_requests().ok());
    Reply reply;
    reply.status = c.firstStatus;
    // Singles out the first record by its DwgId; the second gets the platform's own answer, which
    // the dialog accepts.
    reply.match = {{"DwgId", "1"}};
    ASSERT_TRUE(m_platform->set_reply("POST", std::string(kEngine) + "/SynDwgInfo", reply).ok());
    std::vector<Json::Value> records(2);
    records[0]["DwgId"] = 1;
    records[1]["DwgId"] = 2;
    if (c.firstNamesTheRow)
      records[0]["DwgCol"][0]["PDFFTPPath"] = "/项目/result.txt";
    if (c.box)
      m_user.answer(c.box, ui::IDOK);
    // The boxes of earlier cases stay in the list, so each case compares the growth and not the
    // total.
    const std::size_t boxesBefore = BoxTexts().size();
    CScriptedSync dlg;
    SetUpDialog(dlg);
    // The dialog keeps a pointer to the vector, which is declared before it and therefore outlives
    // it.
    dlg.m_pDwgInfoList = &records;
    const auto paths = MakeFiles({"result.txt"});
    EXPECT_EQ(Run(dlg, paths, {0}), c.result);
    const auto posted = Requests("SynDwgInfo");
    // Both records are posted in every case: a refusal does not stop the loop over the rest.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(Body(posted[0]), records[0]);
    EXPECT_EQ(Body(posted[1]), records[1]);
    EXPECT_EQ(dlg.m_statusTexts, std::vector<std::string>{c.rowText});
    // A refusal told in a box leaves the row's green alone; only one told in the row itself turns
    // it red.
    EXPECT_EQ(dlg.m_statusColours,
              std::vector<ui::Colour>{c.result == 1 || c.box ? kTextGreen : kTextRed});
    EXPECT_EQ(BoxTexts().size(), boxesBefore + (c.box ? 1 : 0));
    EXPECT_EQ(dlg.m_startTextAfterRun, c.startText);
    EXPECT_EQ(dlg.m_enabledAfterRun[ui::IDOK], c.result != 1);
  }
}

TEST_F(SyncDlgTest, CancelBetweenObjectStoragePartsLeavesNoObject) {
  testpeers::objstore::ServerOptions keys;
  testpeers::objstore::ObjstoreServer store(keys);
  ASSERT_TRUE(store.started()) << store.error();
  CScriptedSync dlg;
  dlg.SetServer({.nTransferType = kTransferObjectStorage,
                 .strServer = store.ip_endpoint(),
                 .strBucket = "design-files",
                 .strUser = keys.key_id,
                 .strPassword = keys.secret,
                 .nServerId = 9,
                 .strEngineService = m_platform->url(kEngine)},
                5, 0);
  // Button 1 ("取消同步") clicked once the upload has started.
  dlg.m_duringTransfer = [&] { dlg.Click(ui::IDOK); };
  const auto paths = MakeFiles({"a.txt", "b.txt"});
  // 1 MiB in place of the helper's 3000 bytes, so that the cancel arrives with the upload
  // unfinished.
  WriteFileBytes(paths[0], PatternBytes(1 << 20, 4));
  EXPECT_EQ(Run(dlg, paths, {0, 0}), 2);
  EXPECT_EQ(dlg.m_statusTexts, (std::vector<std::string>{"同步被取消或终止", "待同步"}));
  // A cancelled upload must not show up as an object, not even a partial one, and the second file
  // must not have been started.
  EXPECT_FALSE(stdfs::exists(store.object_path("design-files", "项目/a.txt")));
  EXPECT_FALSE(stdfs::exists(store.object_path("design-files", "项目/b.txt")));
  // The upload begun for a.txt stays open in the store: the cancel neither completes nor removes
  // it.
  EXPECT_EQ(store.unfinished_upload_count(), 1);
  // For object storage, Run starts the HTTP layer around the dialog; it has to be down again on
  // the cancelled path too.
  EXPECT_FALSE(platform::objstore::http_io_initialized());
}

TEST_F(SyncDlgTest, AnotherProgramWritingTheFileStopsTheRunAndNothingOfItGoesUp) {
  CAtelionApp& app = TheApp();
  const auto paths = MakeFiles({"a.txt", "b.txt"});
  WriteFileBytes(paths[0], PatternBytes(1 << 20, 6));
  // The record ties the name seen by the watch to the full local path of the queued file. The
  // application's list takes over its ownership.
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = "a.txt";
  record->m_strLocalPath = paths[0];
  app.m_MonitoredFiles.AddMonitoredFile(std::move(record));
  // The work folder is put into the session before the watch is started, as that is the folder to
  // be watched; the check after the start shows that watching is on.
  app.UpdateSession([&](SessionValues& session) { session.m_strWorkFolder = Local().native(); });
  app.m_MonitoredFiles.StartFolderWatch();
  ASSERT_EQ(app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
  // Taken beforehand so that the wait below recognises a new path and is not satisfied by one left
  // from earlier.
  const std::string changedBefore = app.m_MonitoredFiles.GetChangedFile();

  CScriptedSync dlg;
  SetUpDialog(dlg);
  dlg.m_duringTransfer = [&] {
    // An ASSERT inside this lambda leaves only the lambda; the dialog run goes on, and the
    // expectations after it still apply.
    auto shell = testkit::FindSystemProgram("sh");
    ASSERT_TRUE(shell.ok());
    // The path is handed to the shell as an argument and read back as "$0", so spaces or special
    // characters in it cannot change the command. Appending alters both size and time of the file.
    auto writer =
        testkit::ChildProcess::Start(shell.value(), {"-c", "echo more >> \"$0\"", paths[0]});
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ(writer.value().Wait(10000), 0);
    // The watch's notices arrive through this thread's queue; it stores the path before
    // it posts 2217 to the dialog.
    EXPECT_TRUE(testkit::WaitFor(
        [&] {
          // The wait happens on the dialog's own thread, inside a pump of the transfer. The loop
          // has to serve the messages itself, or the notice it waits for could not arrive.
          PumpMessages();
          return app.m_MonitoredFiles.GetChangedFile() != changedBefore;
        },
        10000));
  };
  m_user.answer("[a.txt]文件在上传期间被修改，本次上传未提交到服务器，请在文件保存后重新同步！",
                ui::IDOK);
  EXPECT_EQ(Run(dlg, paths, {0, 0}), 2);
  // The watch and the list belong to the application object and would otherwise still refer to
  // this test's files afterwards.
  app.m_MonitoredFiles.StopFolderWatch();
  app.m_MonitoredFiles.ClearMonitoredFiles();
  // The row says what became of its file, which went up as it never was on the disk.
  EXPECT_EQ(dlg.m_statusTexts, (std::vector<std::string>{"上传期间文件被修改，未提交", "待同步"}));
  EXPECT_EQ(BoxTexts().size(), 1u);
  // Unlike the notice without a real change, a file that did change during the transfer is not
  // left on the server.
  EXPECT_FALSE(m_ftp.RemoteExists("项目/a.txt"));
  EXPECT_FALSE(m_ftp.RemoteExists("项目/b.txt"));
}

// The platform refuses or does not answer in time: the row says so, in red.
TEST_F(SyncDlgTest, ARefusedOrLateRequestSaysSoInItsRow) {
  // Lowers the limit to 1000 ms, so the reply delayed by 30000 ms is too late without the test
  // having to wait for it.
  download::testing::CShortTransferLimits limits(std::chrono::milliseconds(1000));
  Reply refused;
  refused.status = 500;
  Reply late;
  late.delay_ms = 30000;
  const struct {
    const char* name;
    const char* method;
    const char* operation;
    Reply reply;
    const char* status;
    const char* file;
    // A registration comes after the upload, so its failure leaves the file stored. A failed
    // status query leaves the row without an operation, and nothing is sent.
    bool stored;
  } cases[] = {
      {"a refused registration", "POST", "SynFileInfo", refused,
       "服务器拒绝了提交的数据（HTTP 500）", "a", true},
      {"a registration past its limit", "POST", "SynFileInfo", late, "服务器响应超时", "b", true},
      {"a status query past its limit", "GET", "GetFileStatus", late,
       "获取状态超时：服务器没有应答", "c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_platform->reset_replies().ok());
    ASSERT_TRUE(
        m_platform->set_reply(c.method, std::string(kEngine) + "/" + c.operation, c.reply).ok());
    CScriptedSync dlg;
    SetUpDialog(dlg);
    // Each case has its own file name, so a file stored by one case cannot answer the store check
    // of the next.
    const auto paths = MakeFiles({std::string(c.file) + ".dwg"});
    EXPECT_EQ(Run(dlg, paths, {1}), 2);
    EXPECT_EQ(dlg.m_statusTexts, std::vector<std::string>{c.status});
    EXPECT_EQ(dlg.m_statusColours, std::vector<ui::Colour>{kTextRed});
    EXPECT_EQ(m_ftp.RemoteExists(std::string("项目/") + c.file + "-$1$.dwg"), c.stored);
  }
}

TEST_F(SyncDlgTest, ACloseWhileRunningDoesNothing) {
  CScriptedSync dlg;
  SetUpDialog(dlg);
  // The close is clicked from the first pump of a transfer, while the running flag is set.
  dlg.m_bCloseDuringTransfer = true;
  const auto paths = MakeFiles({"a.txt", "b.txt"});
  // The answer 1 needs every row synchronised, so the early close neither ended the dialog nor
  // cancelled the run; the close posted after the run is the one that counted.
  EXPECT_EQ(Run(dlg, paths, {0, 0}), 1);
  // Without this check the test would also pass if the click had not been given at all.
  EXPECT_TRUE(dlg.m_bClosedDuringTransfer);
  EXPECT_TRUE(m_ftp.RemoteExists("项目/b.txt"));
}

}  // namespace

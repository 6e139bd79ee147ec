// The drawing-exchange calls against the test platform's engine service: the exact
// queries and bodies, the standard documents and references against local copies of
// known times (the time zone is pinned), the mark-up registration and the pending
// upload run into two FTP stores.
#include "client/exchange/drawing_exchange.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/download/testing/progress_fixture.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "common/json/json_text.h"
#include "platform/fs/file.h"
#include "platform/fs/file_info.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using download::testing::CProgressTest;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::WriteFileBytes;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::RecordedRequest;
using testpeers::test_platform::Reply;
using upload::testing::CSyncDialogCloser;

// Requests and Answer append "/" and the operation name to this path, so GetPMAllFile is looked up
// as /tlweb/api/DesignEngine/GetPMAllFile.
constexpr const char* kEngine = "/tlweb/api/DesignEngine";
// The same wall-clock time as LastEditTime in Element(), so a local copy stamped with it is
// exactly as old as the served document.
constexpr const char* kServerTime = "2024-05-01 10:00:00";

Reply Json(const std::string& body) {
  Reply reply;
  reply.body = body;
  reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  return reply;
}

// A body as the client sends it: compact JSON, a line end and a zero byte.
std::string BodyText(const RecordedRequest& request) {
  // Strips trailing zero bytes and line ends in whatever order they come; the same bytes inside
  // the text stay, and a body made of nothing else becomes empty.
  std::string text = request.body;
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
    text.pop_back();
  return text;
}

// The application object outlives a single test, so SetUp writes a known login into its session
// and TearDown has to take out the values and the monitored entries again.
class DrawingExchangeTest : public CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    RegisterSyncResources();
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    auto server = PlatformServer::start();
    // A fatal failure here leaves SetUp with m_server still empty. GoogleTest then skips the test
    // body but still runs TearDown, which for that reason must not touch m_server.
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
    CAtelionApp& app = TheApp();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = "KEY-1";
      session.m_strUserId = "7";
      session.m_strUserName = "设计师";
      session.m_strHomeUrl = m_server->origin();
    });
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (m_desktop.folder() / "work").string();
    });
    // PendingSyncTest::Add writes straight into this folder without creating it, whereas MakeCopy
    // creates the parent folders of its own path.
    stdfs::create_directories(app.Session().m_strWorkFolder);
  }
  void TearDown() override {
    CAtelionApp& app = TheApp();
    // Entries left in the list would be picked up by the pending upload run of a later test in the
    // same process.
    app.m_MonitoredFiles.ClearMonitoredFiles();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey.clear();
      session.m_strUserId = "1";
      session.m_strUserName.clear();
      session.m_strHomeUrl.clear();
      session.m_strWorkFolder.clear();
    });
    ::unsetenv("TZ");
    ::tzset();
  }

  std::string EngineUrl() const { return m_server->url(kEngine); }
  // Matches on the path alone, without the query, and keeps the order of the server's list, so
  // index 0 is the first matching request in it.
  std::vector<RecordedRequest> Requests(const std::string& operation) {
    std::vector<RecordedRequest> found;
    const std::vector<RecordedRequest> all = m_server->requests().value();
    for (const RecordedRequest& request : all)
      if (request.path == std::string(kEngine) + "/" + operation)
        found.push_back(request);
    return found;
  }
  // The reply belongs to a method and a path together, so GET operations and the POST of
  // SaveMarkupFile are scripted separately. The assertion sits in a void helper: when it fails it
  // leaves the helper, not the calling test.
  void Answer(const std::string& method, const std::string& operation, const Reply& reply) {
    ASSERT_TRUE(m_server->set_reply(method, std::string(kEngine) + "/" + operation, reply).ok());
  }
  // A local copy with the given last-write time.
  static void MakeCopy(const std::string& path, const std::string& bytes, const std::string& time) {
    stdfs::create_directories(stdfs::path(path).parent_path());
    WriteFileBytes(path, bytes);
    // The time has to be set after the bytes are written, because writing would move the
    // last-write time to now.
    ASSERT_TRUE(platform::fs::set_last_write_time_text(path, time).ok());
  }

  std::optional<PlatformServer> m_server;
};

// --- Standard documents ---

class StandardFilesTest : public DrawingExchangeTest {
 public:
  // One standard document served over plain HTTP by the test platform.
  std::string Element() const {
    // FTPPath is the whole address on the test server. Its last part, std.dwg, differs from
    // FileName on purpose of the check: the in-use box has to show 标准.dwg, the document's name,
    // and not the name in the address.
    return R"({"Id":11,"FileName":"标准.dwg","DisplayPath":"规范","DirId":3,"FTPPath":")" +
           m_server->url("/files/std.dwg") + R"(","LastEditTime":"2024-05-01T10:00:00.000"})";
  }
  static constexpr const char* kFtpInfo =
      R"({"FTPType":3,"FileServerPort":80,"Id":5,"FileBucketCHName":"标准库"})";
  // Where the client keeps the document.
  std::string LocalPath() {
    // The path comes from FillStandardFileInfo rather than from a spelled-out folder, so the test
    // follows the client's layout when that changes. The checks are EXPECT because a method that
    // returns a value cannot use GoogleTest's ASSERT macros.
    Json::Value ftpInfo, element;
    EXPECT_TRUE(ParseJsonText(kFtpInfo, ftpInfo));
    EXPECT_TRUE(ParseJsonText(Element(), element));
    OSSFileInfo record;
    EXPECT_TRUE(FillStandardFileInfo(ftpInfo, element, "", record));
    return record.m_strLocalPath;
  }
};

// The cases separate unusable replies (result 0) from a usable object whose FileCol is no list
// (result 1, nothing to do). For the times the server's 10:00:00 is the limit: a copy of 10:00:00
// or 10:00:01 is left alone, one of 09:59:59 brings the question.
TEST_F(StandardFilesTest, TheReplyDecidesWhatIsFetchedAndWhatTheLoginStores) {
  Reply file;
  file.body = "the new standard";
  ASSERT_TRUE(m_server->set_reply("GET", "/files/std.dwg", file).ok());
  const std::string list =
      std::string(R"({"FTPInfo":)") + kFtpInfo + R"(,"FileCol":[)" + Element() + "]}";
  const std::string question = "有[1]个标准文件未下载或已经被改变，是否立即下载更新？";
  struct Case {
    const char* name;
    std::string reply;
    const char* localTime;  // nullptr: no local copy
    bool locked;
    // Zero can stand for "no question" because IDYES and IDNO are both non-zero.
    int answer;  // to the question; 0: no question expected
    int result;
    std::vector<std::string> boxes;
    bool downloaded;
  } cases[] = {
      {"empty reply", "", nullptr, false, 0, 0, {}, false},
      {"no JSON", "<html>busy</html>", nullptr, false, 0, 0, {}, false},
      {"JSON but no object", "[1,2]", nullptr, false, 0, 0, {}, false},
      {"FileCol an object",
       R"({"FTPInfo":{},"FileCol":{"Id":1}})",
       nullptr,
       false,
       0,
       1,
       {},
       false},
      {"copy as old as the server's", list, kServerTime, false, 0, 1, {}, false},
      {"copy newer", list, "2024-05-01 10:00:01", false, 0, 1, {}, false},
      {"missing, No", list, nullptr, false, ui::IDNO, 0, {question}, false},
      {"outdated, Yes", list, "2024-05-01 09:59:59", false, ui::IDYES, 1, {question}, true},
      {"outdated and in use",
       list,
       "2023-01-01 00:00:00",
       true,
       0,
       0,
       {"【标准.dwg】文件被占用，无法下载！"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scripted user per case keeps the transcript to that case's boxes; a box without a
    // scripted answer is reported as a failure under the case's name.
    ui::ScriptedUser user;
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    if (c.answer != 0)
      user.answer(question, c.answer);
    if (c.locked)
      user.answer("【标准.dwg】文件被占用，无法下载！", ui::IDOK);
    // Declared after `user`, so it is destroyed first and the installed pointer never outlives the
    // object it points to.
    ui::ScopedUser installed(&user);
    Answer("GET", "GetPMAllFile", Json(c.reply));
    const std::string local = LocalPath();
    // The "outdated, Yes" case leaves a downloaded file that would spoil the next one. Removing a
    // file that does not exist is no error for this call.
    stdfs::remove(local);
    if (c.localTime)
      MakeCopy(local, "the old standard", c.localTime);
    // Declared outside the `if` so that the handle stays open during SyncStandardFiles; in the
    // cases without a lock it stays empty.
    std::optional<platform::fs::File> held;
    if (c.locked) {
      // The handle is opened for reading and shares everything, and the case still expects the
      // stale copy to count as in use. A check that only looked for exclusive handles would fail
      // here.
      auto opened =
          platform::fs::open_file(local, platform::fs::GENERIC_READ, platform::fs::kShareAll,
                                  platform::fs::Disposition::kOpenExisting);
      ASSERT_TRUE(opened.ok());
      held.emplace(std::move(opened).value());
    }
    EXPECT_EQ(SyncStandardFiles(), c.result);
    // Releases the copy before it is read back below and before the next case removes it.
    held.reset();
    std::vector<std::string> boxes;
    for (const auto& box : user.transcript())
      if (box.kind == "message")
        boxes.push_back(box.text);
    // The whole list is compared in order, so the locked case also proves that the in-use box
    // comes alone, without the download question.
    EXPECT_EQ(boxes, c.boxes);
    std::error_code ec;
    const std::string now = stdfs::exists(local, ec) ? nsFTP::testing::ReadFileBytes(local) : "";
    // Checks both directions: a Yes must replace the bytes, and in the other cases the file must
    // still be missing (read as "") or hold "the old standard".
    EXPECT_EQ(now == "the new standard", c.downloaded) << now;
  }
  const auto asked = Requests("GetPMAllFile");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].query, "SessionKey=KEY-1&CurUserId=7&PMType=2");
}

// --- References ---

class ReferencedFilesTest : public DrawingExchangeTest {
 public:
  // The release time is the same for all references made here, so whether one needs downloading
  // depends on the local copy a test puts beside it.
  static std::string Reference(int id, int version, const std::string& name) {
    return "{\"Id\":" + std::to_string(id) + ",\"NewVer\":" + std::to_string(version) +
           ",\"FileName\":\"" + name + "\",\"FTPPath\":\"/refs/" + name +
           "\",\"FileVerReleaseTime\":\"2024-05-01T10:00:00\"}";
  }
  // Passes a non-empty local folder, so the listed files land directly in Local() and can be
  // compared with L(name). `files` is the caller's list, which the call appends to.
  int Collect(std::vector<OSSFileInfo>& files, const std::string& engine) {
    Json::Value serverInfo;
    serverInfo["FTPType"] = 1;
    return CollectReferencedFiles(12, 3, engine, "plans/floor 1", 1, files, Local().string(),
                                  serverInfo);
  }
};

TEST_F(ReferencedFilesTest, EachFileAndVersionIsListedOnceAndTheQueryIsExact) {
  // Nearly a day newer than the release time of 2024-05-01 10:00:00, so fresh.dwg needs no
  // download.
  MakeCopy(L("fresh.dwg"), "fresh", "2024-05-02 08:00:00");
  Answer("GET", "GetFileReference",
         Json("{\"Result\":1,\"ReferenceFileCol\":[" + Reference(21, 1, "a.dwg") + "," +
              Reference(21, 1, "a.dwg") + "," + Reference(21, 2, "a.dwg") + "," +
              Reference(22, 1, "fresh.dwg") + "," + Reference(23, 1, "../out.dwg") + "]}"));
  std::vector<OSSFileInfo> files;
  EXPECT_EQ(Collect(files, EngineUrl()), 1);
  // Two of five references remain: file 21 in versions 1 and 2. The repeated 21/1 is dropped, 22
  // is current on disk, and 23 has a name that would lead out of the target folder.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].m_nFileId, 21);
  EXPECT_EQ(files[0].m_nFileVer, 1);
  EXPECT_EQ(files[1].m_nFileVer, 2);
  EXPECT_EQ(files[0].m_strLocalPath, L("a.dwg"));

  const auto asked = Requests("GetFileReference");
  ASSERT_EQ(asked.size(), 1u);
  // The query is form-encoded: the slash of "plans/floor 1" is sent as %2F and the space as a plus
  // sign.
  EXPECT_EQ(
      asked[0].query,
      "SessionKey=KEY-1&CurUserId=7&FileId=12&FileVer=3&FuncType=1&DisplayPath=plans%2Ffloor+1");
}

TEST_F(ReferencedFilesTest, UnusableRepliesAndAnEmptyEngineAddressListNothing) {
  struct Case {
    const char* name;
    std::string reply;
  } cases[] = {
      {"empty", ""},
      {"no JSON", "oops"},
      {"Result 0", "{\"Result\":0,\"ReferenceFileCol\":[" + Reference(21, 1, "a.dwg") + "]}"},
      {"Result a text", "{\"Result\":\"none\",\"ReferenceFileCol\":[]}"},
      {"list an object", "{\"Result\":1,\"ReferenceFileCol\":{\"Id\":21}}"},
  };
  // The "Result 0" case carries a well-formed reference, so an empty list there shows that Result
  // decides before the list is looked at.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("GET", "GetFileReference", Json(c.reply));
    std::vector<OSSFileInfo> files;
    EXPECT_EQ(Collect(files, EngineUrl()), 0);
    EXPECT_TRUE(files.empty());
  }
  // The cases above did send requests; without clearing them the last check could not show that an
  // empty address sends nothing.
  ASSERT_TRUE(m_server->clear_requests().ok());
  m_user.answer(kEngineAddressErrorText, ui::IDOK);
  std::vector<OSSFileInfo> files;
  EXPECT_EQ(Collect(files, ""), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kEngineAddressErrorText});
  EXPECT_TRUE(m_server->requests().value().empty()) << "nothing is sent to a relative address";
}

TEST_F(ReferencedFilesTest, AStaleCopyInUseEndsTheWalkWithWhatWasFound) {
  MakeCopy(L("held.dwg"), "old", "2020-01-01 00:00:00");
  Answer("GET", "GetFileReference",
         Json("{\"Result\":1,\"ReferenceFileCol\":[" + Reference(31, 1, "new.dwg") + "," +
              Reference(32, 1, "held.dwg") + "," + Reference(33, 1, "after.dwg") + "]}"));
  m_user.answer("【held.dwg】文件被占用，无法下载！", ui::IDOK);
  // `held` keeps the file open until the end of the test, past the call to Collect.
  auto held =
      platform::fs::open_file(L("held.dwg"), platform::fs::GENERIC_READ, platform::fs::kShareAll,
                              platform::fs::Disposition::kOpenExisting);
  ASSERT_TRUE(held.ok());
  std::vector<OSSFileInfo> files;
  // Still 1, because new.dwg was found before the walk stopped. after.dwg has no local copy and
  // would be listed if the walk went on, so a size of 1 proves the stop.
  EXPECT_EQ(Collect(files, EngineUrl()), 1);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].m_nFileId, 31);
}

TEST_F(ReferencedFilesTest, TheReferencesOfADrawingAreDownloadedIntoTheWorkFolder) {
  Reply file;
  file.body = "referenced drawing";
  ASSERT_TRUE(m_server->set_reply("GET", "/files/ref.dwg", file).ok());
  Answer("GET", "GetFileReference",
         Json("{\"Result\":1,\"ReferenceFileCol\":[{\"Id\":41,\"NewVer\":2,\"FileName\":"
              "\"ref.dwg\",\"DisplayPath\":\"底图\",\"FTPPath\":\"" +
              m_server->url("/files/ref.dwg") +
              "\",\"FileVerReleaseTime\":\"2024-05-01T10:00:00\"}]}"));
  Json::Value serverInfo;
  serverInfo["FTPType"] = 3;
  serverInfo["FileServerPort"] = 80;
  serverInfo["FileBucketCHName"] = "参照";
  // The 1 is the result of the collection alone, so the bytes read back below are what shows that
  // the download took place.
  EXPECT_EQ(DownloadReferencedFiles(12, 3, EngineUrl(), "plans", 2, serverInfo), 1);
  Json::Value element;
  // The expected path is worked out from the reference's own FileName and DisplayPath; "plans",
  // passed to the call, belongs to the referencing drawing.
  ASSERT_TRUE(ParseJsonText("{\"FileName\":\"ref.dwg\",\"DisplayPath\":\"底图\"}", element));
  OSSFileInfo where;
  ASSERT_TRUE(FillReferenceFileInfo(serverInfo, element, "", "", where));
  EXPECT_EQ(nsFTP::testing::ReadFileBytes(where.m_strLocalPath), "referenced drawing");
  EXPECT_EQ(Requests("GetFileReference")[0].query,
            "SessionKey=KEY-1&CurUserId=7&FileId=12&FileVer=3&FuncType=2&DisplayPath=plans");
}

// --- Mark-up registration ---

TEST_F(DrawingExchangeTest, AMarkupFileIsRegisteredWithTypedMembersAndDefaultsKept) {
  OSSFileInfo entry;
  entry.m_strEngineService = EngineUrl();
  entry.m_nInsId = 4;
  entry.m_nFileId = 12;
  entry.m_nFileVer = 3;
  entry.m_nServerId = -2;  // stored signed, sent as the server's unsigned id
  entry.m_nPrjId = 8;
  entry.m_nDwgId = 9;
  entry.m_strRemotePath = "/p/Markup/12_3/a.pdf";
  entry.m_strDrawingName = "总图";
  entry.m_strDrawingCode = "A-01";
  // No answer is scripted for this first post; the test platform accepts it by itself.
  EXPECT_TRUE(PostSaveMarkupFile(entry));
  // The defaults must be found in the entry as well as in the body, since the caller keeps the
  // entry after the call.
  EXPECT_EQ(entry.m_strPageNum, "1");
  EXPECT_EQ(entry.m_strDrawingVer, "1");
  const auto posted = Requests("SaveMarkupFile");
  ASSERT_EQ(posted.size(), 1u);
  // The members appear in alphabetical order because JsonCpp keeps object members sorted. User ids
  // travel as text and the other ids as numbers; server id -2 becomes 4294967294, which is 2^32 -
  // 2.
  EXPECT_EQ(BodyText(posted[0]),
            R"({"AddUserId":"7","AddUserName":"设计师","CurUserId":"7","DrawingCode":"A-01",)"
            R"("DrawingName":"总图","DrawingVer":"1","DwgId":9,"FTPId":4294967294,)"
            R"("FTPPath":"/p/Markup/12_3/a.pdf","FileId":12,"FileVer":3,"InsId":4,"PMId":8,)"
            R"("PageNum":"1","SessionKey":"KEY-1"})");

  Reply refused;
  refused.status = 500;
  Answer("POST", "SaveMarkupFile", refused);
  // The refusal box names the file by the last part of this path, so the folder must not show up
  // in `told`.
  entry.m_strLocalPath = (m_desktop.folder() / "work" / "批注.pdf").string();
  const std::string told = "批注文件[批注.pdf]登记失败：服务器拒绝了提交的数据（HTTP 500）";
  m_user.answer(told, ui::IDOK);
  EXPECT_FALSE(PostSaveMarkupFile(entry));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{told});

  m_user.answer(kEngineAddressErrorText, ui::IDOK);
  entry.m_strEngineService.clear();
  EXPECT_FALSE(PostSaveMarkupFile(entry));
  // One accepted and one refused post make two; the call with the empty engine address must not
  // add a third.
  EXPECT_EQ(Requests("SaveMarkupFile").size(), 2u);
}

// The platform holds the registration until a timer of this thread lets it go: the timer
// fires only while the thread pumps its messages, as it must while the request waits.
TEST_F(DrawingExchangeTest, AMarkupRegistrationWaitsWithoutHoldingTheThread) {
  Reply held;
  held.hold = "markup";
  held.times = 1;
  Answer("POST", "SaveMarkupFile", held);
  bool released = false;
  auto releaser = platform::win::create_window(
      {},
      [&](platform::win::Hwnd, platform::win::Uint message, platform::win::WParam,
          platform::win::LParam) -> platform::win::LResult {
        // Release waits until the post has reached the platform, since an earlier one would find
        // nothing held. `released` stops further timer messages from releasing again.
        if (message == platform::win::WM_TIMER && !released && !Requests("SaveMarkupFile").empty())
          released = m_server->release("markup").ok();
        return 0;
      });
  ASSERT_TRUE(releaser.ok());
  platform::win::set_timer(releaser.value(), 1, 20);
  OSSFileInfo entry;
  entry.m_strEngineService = EngineUrl();
  // If the call blocked without pumping, the 20 ms timer would not be delivered and the platform
  // would go on holding its answer.
  EXPECT_TRUE(PostSaveMarkupFile(entry));
  EXPECT_TRUE(released);
  // The window procedure refers to `released` and the fixture by reference, so the window goes
  // before those locals do.
  ASSERT_TRUE(platform::win::destroy_window(releaser.value()).ok());
  EXPECT_TRUE(BoxTexts().empty());
}

// --- The pending upload run ---

class PendingSyncTest : public DrawingExchangeTest {
 public:
  // A modified monitored entry of a file in the work folder, stored through `store`.
  void Add(const std::string& name, const CTransferFixture& store, int kind = 0,
           bool modified = true) {
    CAtelionApp& app = TheApp();
    // The entry is built completely before it is moved into the list, which owns it from then on.
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strLocalPath = (stdfs::path(app.Session().m_strWorkFolder) / name).string();
    WriteFileBytes(entry->m_strLocalPath, "bytes of " + name);
    entry->m_strWatchPath = name;
    entry->m_strRemotePath = "项目/" + name;
    // Kind 2 is what these tests use for a mark-up file, the one sort of entry that is registered
    // after its upload; the default 0 is a plain drawing.
    entry->m_nFileKind = kind;
    entry->m_bModified = modified ? 1 : 0;
    entry->m_bRegisterOnServer = 0;
    entry->m_nTransferType = 1;
    entry->m_strEngineService = EngineUrl();
    entry->m_nPrjId = 5;
    entry->m_nServerId = 9;
    entry->m_strServer = ServerText::Plain("127.0.0.1");
    entry->m_strUserId = ServerText::Plain(store.m_peer->user);
    entry->m_strPassword = ServerText::Plain(store.m_peer->password);
    entry->m_nServerPort = store.m_peer->port;
    app.m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  std::vector<std::string> Flagged() {
    std::vector<std::string> names;
    CAtelionApp& app = TheApp();
    // Holds the list locked for the whole loop; the names are copied out, so the result stays
    // valid once the lock is gone.
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    for (const auto& entry : *monitored)
      if (entry->m_bModified)
        names.push_back(entry->m_strWatchPath);
    return names;
  }

  CTransferFixture m_first;
  CTransferFixture m_second;
};

TEST_F(PendingSyncTest, NothingCountedOrNothingFlaggedOpensNoDialog) {
  std::string why;
  // Needed although nothing is uploaded: Add takes user, password and port from the started
  // store's m_peer.
  ASSERT_TRUE(m_first.Start(EServer::kPyftpdlib, why)) << why;
  Add("a.dwg", m_first, 0, false);
  // The count is set by hand to tell two checks apart: a count of 0 returns false at once, while a
  // count of 1 with no flagged entry goes on, finds nothing to send and returns true.
  TheApp().m_MonitoredFiles.m_nModifiedFileCount = 0;
  EXPECT_FALSE(RunPendingSync());
  TheApp().m_MonitoredFiles.m_nModifiedFileCount = 1;  // counted before the flag went
  EXPECT_TRUE(RunPendingSync());
  EXPECT_TRUE(m_server->requests().value().empty());
}

TEST_F(PendingSyncTest, EntriesOfTwoStoresGoInTwoRunsAndOnlyACompleteRunUnflags) {
  std::string why;
  ASSERT_TRUE(m_first.Start(EServer::kPyftpdlib, why)) << why;
  ASSERT_TRUE(m_second.Start(EServer::kPyftpdlib, why)) << why;
  // The order is mixed on purpose: a.dwg and c.dwg share the first store's values and form run 0,
  // although markup.pdf stands between them and forms run 1.
  Add("a.dwg", m_first);
  Add("markup.pdf", m_second, 2);
  Add("c.dwg", m_first);
  Add("kept.dwg", m_first, 0, false);
  // Takes the count first, because RunPendingSync returns false when no file was counted modified,
  // whatever the flags say.
  ASSERT_TRUE(TheApp().m_MonitoredFiles.GetModifiedFileCount());

  // `n` is the number of the dialog from 0, in run order; a dialog may be closed once the files of
  // its own run are on their store.
  CSyncDialogCloser closer(m_user, [&](int n) {
    return n == 0 ? m_first.RemoteExists("项目/a.dwg") && m_first.RemoteExists("项目/c.dwg")
                  : m_second.RemoteExists("项目/markup.pdf");
  });
  EXPECT_TRUE(RunPendingSync());
  EXPECT_EQ(closer.Shown(), 2);
  // Neither store may hold a file of the other run, which shows that the server values changed
  // between the two dialogs.
  EXPECT_FALSE(m_second.RemoteExists("项目/a.dwg"));
  EXPECT_FALSE(m_first.RemoteExists("项目/markup.pdf"));
  EXPECT_TRUE(Flagged().empty());
  const auto registered = Requests("SaveMarkupFile");
  ASSERT_EQ(registered.size(), 1u);
  Json::Value body;
  ASSERT_TRUE(ParseJsonText(BodyText(registered[0]), body));
  EXPECT_EQ(body["FTPPath"].asString(), "项目/markup.pdf");
  EXPECT_EQ(body["PageNum"].asString(), "1");
}

TEST_F(PendingSyncTest, ARunThatDoesNotCompleteKeepsItsEntriesFlagged) {
  std::string why;
  ASSERT_TRUE(m_first.Start(EServer::kPyftpdlib, why)) << why;
  ASSERT_TRUE(m_second.Start(EServer::kPyftpdlib, why)) << why;
  Add("a.dwg", m_first);
  Add("markup.pdf", m_second, 2);
  ASSERT_TRUE(TheApp().m_MonitoredFiles.GetModifiedFileCount());
  // The second store's dialog is closed before its run.
  CSyncDialogCloser closer(m_user,
                           [&](int n) { return n == 1 || m_first.RemoteExists("项目/a.dwg"); });
  // One incomplete run makes the whole result false, yet a.dwg of the completed first run has lost
  // its flag and will not be sent again.
  EXPECT_FALSE(RunPendingSync());
  EXPECT_EQ(Flagged(), std::vector<std::string>{"markup.pdf"});
  // markup.pdf is the one entry that would be registered, and its run did not complete, so the
  // platform must not hear of it.
  EXPECT_TRUE(Requests("SaveMarkupFile").empty());
}

}  // namespace

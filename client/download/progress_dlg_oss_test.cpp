/*
 * Runs CProgressDlg::DownloadFiles against a test object storage server and checks the result
 * code, the message boxes and what is left in the local folder. A test starts its server, puts
 * objects into it where it needs them, scripts the answers to the boxes it expects and then passes
 * records that carry the server's own keys. In these tests 1 means the whole list arrived and 2
 * means it failed or was stopped. An old local copy has to survive both kinds of ending with 2.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/download/progress_dlg.h"
#include "client/download/testing/progress_fixture.h"
#include "client/sysutil/system_utils.h"
#include "platform/fs/test_folder.h"
#include "platform/objstore/http_io.h"
#include "testpeers/objstore/objstore_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using download::testing::Base64;
using download::testing::CProgressTest;
using download::testing::CShortTransferLimits;
using download::testing::CStoppingUser;
using download::testing::FolderNames;
using download::testing::Pattern;
using download::testing::PendingFileHasData;
using platform::fs::read_test_file;
using platform::fs::write_test_file;
using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;

constexpr const char* kBucket = "design-files";
// The stall limit of these tests, and the whole-request limit of short requests with it.
constexpr std::chrono::milliseconds kTestStallLimitMs{1000};

class ProgressDlgOssTest : public CProgressTest {
 public:
  // Writes the object straight into the server's folder, without an upload request. Slashes in the
  // key become folders, which must exist before the stream opens. The temporary stream closes at
  // the end of its statement, so the bytes are in the file before a download asks for them.
  void Store(const ObjstoreServer& server, const std::string& key, const std::string& bytes) {
    stdfs::path path = server.object_path(kBucket, key);
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Server address, key id and secret go in as base64, while bucket and paths stay plain. `keys`
  // must be the options the server was started with, or the signature will not match.
  static OSSFileInfo Record(const ObjstoreServer& server, const ServerOptions& keys,
                            const std::string& remote, const std::string& local) {
    OSSFileInfo record;
    record.m_nTransferType = kTransferObjectStorage;
    record.m_strServer =
        ServerText::AsSent(platform::text::Base64Text(Base64(server.ip_endpoint())));
    record.m_strBucket = kBucket;
    record.m_strUserId = ServerText::AsSent(platform::text::Base64Text(Base64(keys.key_id)));
    record.m_strPassword = ServerText::AsSent(platform::text::Base64Text(Base64(keys.secret)));
    record.m_strRemotePath = remote;
    record.m_strLocalPath = local;
    record.m_bNeedDownload = 1;
    return record;
  }
};

TEST_F(ProgressDlgOssTest, ListWithAChineseNameAndANameOverTheOldBuffer) {
  ServerOptions keys;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  // 276 bytes: a cut at 260 would fetch the decoy instead.
  const std::string longKey =
      std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(70, 'c') + ".dwg";
  Store(server, "项目/图纸 1.dwg", "drawing bytes");
  Store(server, longKey, Pattern(5000));
  // The first 260 bytes are both folders and 58 of the 70 c's, so the decoy is a second file in
  // the same folder as the real object.
  Store(server, longKey.substr(0, 260), "the decoy");
  CProgressDlg dlg;
  // The remote paths start with a slash that the stored keys lack; both forms must lead to the
  // same object.
  EXPECT_EQ(dlg.DownloadFiles({Record(server, keys, "/项目/图纸 1.dwg", L("图纸 1.dwg")),
                               Record(server, keys, "/" + longKey, L("long.dwg"))}),
            1);
  EXPECT_EQ(read_test_file(L("图纸 1.dwg")), "drawing bytes");
  EXPECT_EQ(read_test_file(L("long.dwg")), Pattern(5000));
  EXPECT_EQ(dlg.BarRanges(), (std::vector<int>{0, 50}));
  EXPECT_EQ(dlg.StatusTexts().front(), "正在连接服务：" + server.ip_endpoint() + "...");
  EXPECT_TRUE(BoxTexts().empty());
  // The dialog has to shut down the HTTP layer it started, or its state would reach into the next
  // test.
  EXPECT_FALSE(platform::objstore::http_io_initialized());
}

TEST_F(ProgressDlgOssTest, AnExpiredSignedAddressFailsLike668) {
  ServerOptions keys;
  keys.expiry_offset_s = 2 * 3600;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  Store(server, "a.dwg", "new");
  write_test_file(L("a.dwg"), "old copy");
  // Only the fixed tail of the text is matched, because the signed address in front of it differs
  // from run to run.
  m_user.answer_containing("失败！\r\r解决办法：", ui::IDOK);
  CProgressDlg dlg;
  EXPECT_EQ(dlg.DownloadFiles({Record(server, keys, "/a.dwg", L("a.dwg"))}), 2);
  ASSERT_EQ(BoxTexts().size(), 1u);
  // rfind from position 0 is a starts-with test. It ends at the question mark because the signed
  // query behind it is not predictable.
  EXPECT_EQ(
      BoxTexts()[0].rfind("获取文件[http://" + server.ip_endpoint() + "/" + kBucket + "/a.dwg?", 0),
      0u);
  EXPECT_EQ(read_test_file(L("a.dwg")), "old copy");
  // FolderNames lists hidden files too, so this also proves that no pending file stayed behind.
  EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"a.dwg"});
}

TEST_F(ProgressDlgOssTest, AStartThatFailsShowsItsBoxAndGives2) {
  ServerOptions keys;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  m_user.answer("初始化网络失败！", ui::IDOK);
  // Must be armed before DownloadFiles. No object is stored, since the start fails before anything
  // is fetched, and even before the first status text.
  platform::objstore::http_io_fail_next_initialize_for_testing();
  CProgressDlg dlg;
  EXPECT_EQ(dlg.DownloadFiles({Record(server, keys, "/a.dwg", L("a.dwg"))}), 2);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_TRUE(dlg.StatusTexts().empty());
}

TEST_F(ProgressDlgOssTest, StopYesKeepsTheOldCopyAndNoGoesOn) {
  ServerOptions keys;
  // 1 MiB in 16 KiB pieces makes 64 pauses of 20 ms, about 1.3 seconds in which the stopper,
  // polling every 2 ms, can click while the body is still coming.
  keys.body_pause_ms = 20;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  const std::string body = Pattern(1024 * 1024);
  Store(server, "big.dwg", body);
  Store(server, "later.dwg", "later");
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer == ui::IDYES ? "yes" : "no");
    stdfs::remove_all(Local());
    stdfs::create_directories(Local());
    write_test_file(L("big.dwg"), "the user's copy");
    const std::string target = L("big.dwg");
    // Created before the dialog so that its handler sees the window appear. It waits for bytes in
    // the pending file, so the click lands in the middle of the body. The predicate runs on the
    // stopper's thread and holds its own copy of the path.
    CStoppingUser person(answer, [target] { return PendingFileHasData(target); });
    CProgressDlg dlg;
    const int result = dlg.DownloadFiles({Record(server, keys, "/big.dwg", L("big.dwg")),
                                          Record(server, keys, "/later.dwg", L("later.dwg"))});
    EXPECT_TRUE(person.m_stopper.Clicked());
    EXPECT_EQ(person.m_user.message_lines().size(), 1u);
    if (answer == ui::IDYES) {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(read_test_file(L("big.dwg")), "the user's copy");
      // Yes ends the whole list: later.dwg was not fetched, and the pending file is gone.
      EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"big.dwg"});
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(read_test_file(L("big.dwg")), body);
      EXPECT_EQ(read_test_file(L("later.dwg")), "later");
    }
  }
}

// An object download ends at a stall or a stop, never for its total time: with the stall
// limit and the short requests' limit at a second, an object that keeps coming for three
// seconds ends whole; one whose body stops coming fails with 668 and keeps the old copy.
TEST_F(ProgressDlgOssTest, ALongDownloadEndsWholeAndOnlyAStallEndsItEarly) {
  // Has to be in place before the dialog opens its session; the saved limits come back when the
  // test ends.
  CShortTransferLimits limits(kTestStallLimitMs);
  struct Case {
    const char* name;
    int pauseMs;  // after each 16 KiB piece of the body
    int result;
  };
  // 256 KiB are 16 pieces: pauses of 200 ms add up to 3.2 seconds, over the one-second limit in
  // total but under it in each gap. A pause of 30 seconds breaks the limit after the first piece.
  const Case cases[] = {
      {"a body that keeps coming", 200, 1},
      {"a body that stops coming", 30000, 2},
  };
  const std::string body = Pattern(256 * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions keys;
    keys.body_pause_ms = c.pauseMs;
    ObjstoreServer server(keys);
    ASSERT_TRUE(server.started()) << server.error();
    Store(server, "long.dwg", body);
    write_test_file(L("long.dwg"), "the user's copy");
    // A new user for each case, so that its message count starts at zero.
    ui::ScriptedUser user;
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    user.answer_containing("失败！\r\r解决办法：", ui::IDOK);
    ui::ScopedUser installed(&user);
    CProgressDlg dlg;
    EXPECT_EQ(dlg.DownloadFiles({Record(server, keys, "/long.dwg", L("long.dwg"))}), c.result);
    EXPECT_EQ(user.message_lines().size(), c.result == 1 ? 0u : 1u);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 256 KiB of bytes.
    EXPECT_TRUE(read_test_file(L("long.dwg")) == (c.result == 1 ? body : "the user's copy"));
    EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"long.dwg"});
  }
}

}  // namespace

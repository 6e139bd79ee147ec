// The sync dialog's object-storage transport against the loopback store: part sizes,
// the last part, the stored bytes, the store's failures and a cancel between parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/transfer/testing/ftp_test_peers.h"
#include "client/upload/sync_resources.h"
#include "client/upload/sync_transport.h"
#include "client/upload/testing/recording_row.h"
#include "platform/fs/test_folder.h"
#include "platform/objstore/http_io.h"
#include "testpeers/objstore/objstore_server.h"

namespace {

using upload::testing::CRecordingRow;
namespace objstore = platform::objstore;
namespace stdfs = std::filesystem;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;
using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;

constexpr const char* kBucket = "design-files";
constexpr std::int64_t kPartUnitKiB = 200;
// 204,800 bytes. A file below 61,440,000 bytes is cut into parts of exactly this size, so the
// tests that use 3 * kUnitBytes (614,400 bytes) get three full parts.
constexpr std::int64_t kUnitBytes = kPartUnitKiB * 1024;

// The transport with the dialog's cancel pressed once `cancelAfterParts` parts are sent.
class CCancellingTransport : public CSyncTransport {
 public:
  // Not owned. While it is null no cancel is ever pressed, whatever the count below says.
  CRecordingRow* m_row = nullptr;
  std::size_t m_cancelAfterParts = 0;  // 0: never

 protected:
  // Stands in for the user: the row gains one progress entry per part sent, so the number of
  // entries tells how many parts are up. Setting m_bCancel here has the same effect as the
  // dialog's button, since the transport reads the flag between parts. The base version is not
  // called, so no messages are pumped.
  void Pump() override {
    if (m_cancelAfterParts != 0 && m_row && m_row->m_progress.size() >= m_cancelAfterParts)
      m_bCancel = true;
  }
};

// Keeps the HTTP layer started around each test, which the transport requires of its caller. Each
// test starts its own loopback store, so counts of unfinished uploads begin afresh with it.
class SyncTransportOssTest : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterSyncResources();
    ASSERT_TRUE(objstore::http_io_initialize("").ok());
  }
  void TearDown() override { objstore::http_io_deinitialize(); }

  // Uploads `local` as "/项目/<name>" to `server`; the row's texts land in `row`.
  bool Upload(const ObjstoreServer& server, const ServerOptions& keys, const std::string& local,
              const std::string& name, CRecordingRow& row, std::string& error,
              std::size_t cancelAfterParts = 0) {
    // A new transport for each upload, so a cancel flag set during one call cannot stop the next.
    CCancellingTransport transport;
    transport.m_row = &row;
    transport.m_cancelAfterParts = cancelAfterParts;
    // The client signs with `keys`, which need not be the options the server was started with;
    // handing in a different secret is how a refused signature is produced.
    transport.SetTransportServer({.nTransferType = kTransferObjectStorage,
                                  .strServer = server.ip_endpoint(),
                                  .strBucket = kBucket,
                                  .strUser = keys.key_id,
                                  .strPassword = keys.secret},
                                 kPartUnitKiB);
    UploadItem item;
    item.m_strLocalPath = local;
    // The leading slash is not part of the object's key: the tests find the object under
    // "项目/<name>".
    item.m_strRemotePath = "/项目/" + name;
    item.m_nSize = static_cast<std::int64_t>(stdfs::file_size(local));
    return transport.UploadObjectStorage(row, item, error);
  }
  std::string Sized(const std::string& name, std::int64_t bytes) {
    const std::string path = (m_folder.path() / name).string();
    WriteFileBytes(path, "");
    // Growing the empty file fills it with zero bytes, so a size of 61 MB needs no buffer in
    // memory. The content is the same everywhere, so this suits tests of counts and sizes, not of
    // part order.
    stdfs::resize_file(path, static_cast<std::uintmax_t>(bytes));
    return path;
  }

  platform::fs::ScratchFolder m_folder{"sync-oss"};
};

// The unit count is the whole steps in the size plus one: 61,439,999 holds none and gives 1 unit,
// 61,440,000 gives 2, and 5,000,000,000 holds 81 and gives 82. Cut to 32 bits, that last size
// would be 705,032,704 and give only 12.
TEST(UploadPartBytesTest, EachStartedStepAddsOneUnit) {
  EXPECT_EQ(UploadPartBytes(61'439'999, 200), 200 * 1024);
  EXPECT_EQ(UploadPartBytes(61'440'000, 200), 400 * 1024);
  EXPECT_EQ(UploadPartBytes(122'880'000, 200), 600 * 1024);
  // Past 4 GiB the size still steers the part: no 32-bit wrap to small parts.
  EXPECT_EQ(UploadPartBytes(5'000'000'000, 200), 200 * 1024 * 82);
}

TEST_F(SyncTransportOssTest, PartsEndAtTheFileWithoutAnEmptyOne) {
  // 61,439,999 bytes make 299 parts of 204,800 and a last one of 204,799. One byte more doubles
  // the part to 409,600, and 150 of them fill the file exactly, so a loop that sent an empty
  // closing part would show up as one progress entry too many.
  const struct {
    const char* name;
    std::int64_t bytes;
    std::size_t parts;
  } cases[] = {
      {"below one step", 61'439'999, 300},  // 200 KiB parts, the last one shorter
      {"one step", 61'440'000, 150},        // 400 KiB parts
      {"an exact multiple", 3 * kUnitBytes, 3},
      {"one byte", 1, 1},
  };
  ServerOptions keys;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string local = Sized("file.bin", c.bytes);
    CRecordingRow row;
    std::string error;
    ASSERT_TRUE(Upload(server, keys, local, c.name, row, error)) << error;
    // One progress per part, then the closing 100.
    EXPECT_EQ(row.m_progress.size(), c.parts + 1);
    EXPECT_EQ(row.m_progress.back(), 100);
    EXPECT_EQ(row.m_status, std::vector<std::string>{kUploadingText});
    // Each case stores under its own name, so an object left by an earlier case cannot satisfy
    // this check.
    EXPECT_EQ(stdfs::file_size(server.object_path(kBucket, std::string("项目/") + c.name)),
              static_cast<std::uintmax_t>(c.bytes));
  }
  EXPECT_EQ(server.unfinished_upload_count(), 0);
}

TEST_F(SyncTransportOssTest, TheStoredObjectHoldsTheFilesBytes) {
  ServerOptions keys;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  // 421,945 bytes: two full parts and a last one of 12,345. Patterned content is used because a
  // file of zeros would compare equal even with its parts in the wrong order.
  const std::string bytes = PatternBytes(static_cast<size_t>(2 * kUnitBytes + 12345), 7);
  const std::string local = (m_folder.path() / "平面图.dwg").string();
  WriteFileBytes(local, bytes);
  CRecordingRow row;
  std::string error;
  ASSERT_TRUE(Upload(server, keys, local, "平面图.dwg", row, error)) << error;
  EXPECT_EQ(ReadFileBytes(server.object_path(kBucket, "项目/平面图.dwg")), bytes);
}

TEST_F(SyncTransportOssTest, FailuresOfTheStoreEndTheRowWithItsMessage) {
  const std::string local = Sized("file.bin", 3 * kUnitBytes);
  {
    SCOPED_TRACE("a failing part");
    ServerOptions keys;
    keys.fail_part = 2;
    ObjstoreServer server(keys);
    ASSERT_TRUE(server.started()) << server.error();
    CRecordingRow row;
    std::string error;
    EXPECT_FALSE(Upload(server, keys, local, "a.bin", row, error));
    EXPECT_EQ(error, "上传数据失败：[We encountered an internal error. Please try again.]");
    // The single entry belongs to part 1; a part that fails moves no progress, and nothing is sent
    // after it.
    EXPECT_EQ(row.m_progress.size(), 1u);
  }
  {
    SCOPED_TRACE("a wrong secret");
    ServerOptions keys;
    ObjstoreServer server(keys);
    ASSERT_TRUE(server.started()) << server.error();
    // Only the client gets the altered copy; the server keeps the secret it was started with.
    ServerOptions wrong = keys;
    wrong.secret = "not-the-secret";
    CRecordingRow row;
    std::string error;
    EXPECT_FALSE(Upload(server, wrong, local, "a.bin", row, error));
    EXPECT_EQ(error,
              "连接服务失败：[The request signature we calculated does not match the signature "
              "you provided. Check your key and signing method.]");
    // The uploading text appears only once the store has accepted the start of the upload, so a
    // refused signature leaves the status cell untouched.
    EXPECT_TRUE(row.m_status.empty());
    EXPECT_EQ(server.unfinished_upload_count(), 0);
  }
}

// A store that lies about what it holds makes no object of the file: the completion names
// what was sent, and a listing or a completion that disagrees fails the row.
TEST_F(SyncTransportOssTest, AStoreThatLiesAboutThePartsMakesNoObject) {
  const std::string local = Sized("file.bin", 3 * kUnitBytes);
  ServerOptions omits, truncated, failing;
  // The part itself is accepted; only the listing leaves it out, so the failure comes from
  // comparing the listing with the parts sent.
  omits.list_omit_part = 2;
  // A listing that keeps announcing another page would be read forever without the bound of
  // kMaxPartListingPages.
  truncated.list_says_truncated = true;
  // The HTTP status is 200 here, so success has to be judged from the body of the answer as well.
  failing.complete_error = true;
  const struct {
    const char* name;
    // A reference, so the three option sets above must outlive the table.
    const ServerOptions& options;
    std::string error;
  } cases[] = {
      {"a listing without a part", omits, "存储服务列出的分片与上传的不符：第2片"},
      {"a listing that says more follow", truncated, "存储服务的分片列表没有结尾"},
      {"a completion answered 200 with an error", failing,
       "合并分片失败：[InternalError] Please try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObjstoreServer server(c.options);
    ASSERT_TRUE(server.started()) << server.error();
    CRecordingRow row;
    std::string error;
    EXPECT_FALSE(Upload(server, c.options, local, "l.bin", row, error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(stdfs::exists(server.object_path(kBucket, "项目/l.bin")));
  }
}

TEST_F(SyncTransportOssTest, ACancelBetweenPartsLeavesNoObject) {
  ServerOptions keys;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  const std::string local = Sized("file.bin", 3 * kUnitBytes);
  // With 3 every part is already on the server, and the cancel must still be seen before the
  // completion that would make the object.
  for (std::size_t after : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(after);
    CRecordingRow row;
    std::string error;
    EXPECT_FALSE(Upload(server, keys, local, "c.bin", row, error, after));
    EXPECT_EQ(error, kSyncCancelledText);
    // The closing 100 is missing: a finished upload of three parts would show four entries.
    EXPECT_EQ(row.m_progress.size(), after);
    EXPECT_FALSE(stdfs::exists(server.object_path(kBucket, "项目/c.bin")));
  }
  // One for each pass of the loop: a cancelled upload is not aborted on the server, even when a
  // later one uses the same key.
  EXPECT_EQ(server.unfinished_upload_count(), 2);
}

TEST_F(SyncTransportOssTest, PathsPastTheBufferAreRefusedBeforeAnyRequest) {
  ServerOptions keys;
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  const std::string local = Sized("file.bin", 10);
  // Three folders of 50 three-byte characters and a name: 519 bytes fit with the zero,
  // 520 do not.
  std::string fits;
  for (int folder = 0; folder < 3; ++folder) {
    for (int i = 0; i < 50; ++i)
      fits += "图";
    fits += "/";
  }
  // Each folder takes 150 bytes and its slash, 453 for the three, so 66 letters bring the key to
  // 519.
  fits += std::string(519 - fits.size(), 'x');
  const std::string tooLong = fits + "y";
  for (const auto& [name, ok] : {std::pair{fits, true}, std::pair{tooLong, false}}) {
    SCOPED_TRACE(name.size());
    CRecordingRow row;
    std::string error;
    CCancellingTransport transport;
    transport.SetTransportServer({.nTransferType = kTransferObjectStorage,
                                  .strServer = server.ip_endpoint(),
                                  .strBucket = kBucket,
                                  .strUser = keys.key_id,
                                  .strPassword = keys.secret},
                                 kPartUnitKiB);
    UploadItem item;
    item.m_strLocalPath = local;
    // The slash is dropped before the length is checked. Counted in, it would push the 519-byte
    // key past the 520-byte buffer too.
    item.m_strRemotePath = "/" + name;
    item.m_nSize = 10;
    const bool uploaded = transport.UploadObjectStorage(row, item, error);
    if (ok) {
      EXPECT_TRUE(uploaded) << error;
      EXPECT_TRUE(stdfs::exists(server.object_path(kBucket, name)));
    } else {
      EXPECT_FALSE(uploaded);
      EXPECT_EQ(error, "文件路径过长：[" + name + "]");
      EXPECT_TRUE(row.m_progress.empty());
    }
  }
  // The key that fits was completed and the longer one never started an upload, so neither leaves
  // anything behind.
  EXPECT_EQ(server.unfinished_upload_count(), 0);
}

}  // namespace

// The sync dialog's multipart upload, step by step as it makes its calls, stopped at the
// places a person (or the end of the session) can stop it: the store must then hold no
// object, only an unfinished upload that is never shown as an item.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "client/transfer/oss_calls.h"
#include "platform/fs/test_folder.h"
#include "platform/objstore/http_io.h"
#include "platform/objstore/multipart.h"
#include "platform/objstore/pool.h"
#include "testpeers/objstore/objstore_server.h"

namespace {

namespace objstore = platform::objstore;
namespace stdfs = std::filesystem;
using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;

constexpr const char* kBucket = "design-files";
constexpr const char* kKey = "项目/大图.dwg";
constexpr std::int64_t kFileBytes = 50 * 1024 * 1024;
constexpr std::int64_t kUploadPartUnit = 200;  // KiB, the client's setting
constexpr int kNoStop = 0;
constexpr int kStopAfterLastPart = -1;

// The upload as the sync dialog runs it; `stopAfterPart` sets the cancel flag after that
// part (kStopAfterLastPart: after the last one, before the listing). True when complete.
bool Upload(const ObjstoreServer& server, const ServerOptions& keys, const std::string& file,
            int stopAfterPart) {
  objstore::Pool pool;
  objstore::RequestOptions* options = objstore::request_options_create(pool);
  const std::string endpoint = server.ip_endpoint();
  InitOssRequestOptions(options, endpoint.c_str(), keys.key_id.c_str(), keys.secret.c_str(), 0);
  const std::int64_t partBytes = kUploadPartUnit * 1024 * (kFileBytes / 61440000 + 1);
  std::string_view uploadId;
  objstore::Table* headers = nullptr;
  if (InitOssMultipartUpload(options, kBucket, kKey, &uploadId, &headers).code != 200)
    return false;
  std::int64_t start = 0, end = 0;
  for (int part = 1;; ++part) {
    end += partBytes;
    bool last = false;
    // A size that is a multiple of the part size gets one more, empty, part.
    if (end > kFileBytes) {
      end = kFileBytes;
      last = true;
    }
    objstore::UploadFile range{file, start, end};
    if (objstore::upload_part_from_file(*options, kBucket, kKey, uploadId, part, range, &headers)
            .code != 200)
      return false;
    const bool cancelled = stopAfterPart == part || (last && stopAfterPart == kStopAfterLastPart);
    if (cancelled)
      return false;  // "同步被取消或终止": the upload stays unfinished
    if (last)
      break;
    start = end;
  }
  objstore::ListUploadPartParams* listed = objstore::create_list_upload_part_params(pool);
  if (objstore::list_upload_part(*options, kBucket, kKey, uploadId, *listed, &headers).code != 200)
    return false;
  std::vector<objstore::CompletePartContent> parts;
  for (const objstore::ListPartContent& p : listed->part_list)
    parts.push_back({p.part_number, p.etag});
  return objstore::complete_multipart_upload(*options, kBucket, kKey, uploadId, parts, nullptr,
                                             &headers)
             .code == 200;
}

class MultipartStopTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_file = (m_folder.path() / "big.dwg").string();
    std::ofstream out(m_file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int mb = 0; mb < kFileBytes >> 20; ++mb) {
      for (size_t i = 0; i < block.size(); i += 4096)
        block[i] = static_cast<char>(mb);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ASSERT_TRUE(objstore::http_io_initialize("").ok());
  }
  void TearDown() override { objstore::http_io_deinitialize(); }

  platform::fs::ScratchFolder m_folder{"multipart"};
  std::string m_file;
};

TEST_F(MultipartStopTest, AStoppedUploadLeavesNoObject) {
  struct Case {
    const char* name;
    int stopAfterPart;
    bool object;
  };
  const Case cases[] = {
      {"not stopped", kNoStop, true},
      {"stopped after some parts", 5, false},
      {"stopped after its last part, before the listing", kStopAfterLastPart, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions keys;
    ObjstoreServer server(keys);
    ASSERT_TRUE(server.started()) << server.error();
    EXPECT_EQ(Upload(server, keys, m_file, c.stopAfterPart), c.object);
    EXPECT_EQ(stdfs::exists(server.object_path(kBucket, kKey)), c.object);
    EXPECT_EQ(server.unfinished_upload_count(), c.object ? 0 : 1);
    if (c.object) {
      EXPECT_EQ(stdfs::file_size(server.object_path(kBucket, kKey)),
                static_cast<std::uintmax_t>(kFileBytes));
    }
  }
}

TEST_F(MultipartStopTest, AnUploadKilledMidPartLeavesNoObject) {
  ServerOptions keys;
  keys.delay_ms = 300;  // every reply waits: a part is in flight while the uploader dies
  ObjstoreServer server(keys);
  ASSERT_TRUE(server.started()) << server.error();
  pid_t uploader = ::fork();
  ASSERT_GE(uploader, 0);
  if (uploader == 0) {
    Upload(server, keys, m_file, kNoStop);
    ::_exit(0);
  }
  // Once the upload has started, its first part is on the way.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.unfinished_upload_count() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(uploader, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(uploader, &status, 0), uploader);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(stdfs::exists(server.object_path(kBucket, kKey)));
  EXPECT_EQ(server.unfinished_upload_count(), 1);
}

}  // namespace

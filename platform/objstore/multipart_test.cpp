/*
 * Runs the multipart calls as real requests against a local ObjstoreServer and checks their
 * statuses, the listings and the object file the server ends up with. A Session starts the HTTP
 * layer and owns the strings its options refer to, a TempFile supplies repeatable bytes, and two
 * helpers chain the calls: start and parts, then listing and completion. The MultipartTest cases
 * share one server set-up, while the MultipartFaultTest cases make their own servers to set a
 * fault, a delay or a closed port. The last test needs the HTTP layer to be stopped when it
 * begins.
 */
#include "platform/objstore/multipart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "platform/fs/test_folder.h"
#include "platform/objstore/errors.h"
#include "platform/objstore/http_io.h"
#include "testkit/file_bytes.h"
#include "testpeers/objstore/objstore_server.h"

namespace platform::objstore {
namespace {

using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;

constexpr const char* kBucket = "design-files";
// 204,800 bytes. File sizes below are mostly multiples of it, so the number of parts can be read
// off.
constexpr std::int64_t kPartBytes = 200 * 1024;

// A file of pseudo-random bytes in its own temporary folder, removed at the end.
class TempFile {
 public:
  explicit TempFile(std::int64_t size) {
    // The space and the Chinese characters put the local path handling to the test as well.
    path_ = folder_ / "图纸 A.dwg";
    // Seeded with the size, so that a file of a given size holds the same bytes in every run.
    std::mt19937_64 random(static_cast<unsigned>(size));
    std::string bytes(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < bytes.size(); i += sizeof(std::uint64_t)) {
      std::uint64_t block = random();
      // The min cuts the last block to what is left: 409,617 bytes are 51,202 whole blocks of
      // eight and one single byte.
      std::memcpy(bytes.data() + i, &block, std::min(sizeof block, bytes.size() - i));
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // an upload looks at the file's size.
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes_ = std::move(bytes);
  }
  const std::filesystem::path& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

 private:
  platform::fs::ScratchFolder folder_{"objstore-file"};
  std::filesystem::path path_;
  std::string bytes_;
};

// One run of requests against a server: the HTTP layer started, a pool and options.
class Session {
 public:
  // An empty `endpoint` selects the server's IP address form; the virtual-host test passes a host
  // name instead.
  Session(const ObjstoreServer& server, const ServerOptions& keys, std::string endpoint = {})
      : endpoint_(endpoint.empty() ? server.ip_endpoint() : std::move(endpoint)),
        key_id_(keys.key_id),
        secret_(keys.secret) {
    // A fatal assertion cannot stand in a constructor. If the start fails, the requests that
    // follow report kStatusNotInitialized.
    EXPECT_TRUE(http_io_initialize("objstore-test").ok());
    options_ = request_options_create(pool_);
    options_->config = config_create(pool_);
    // The members are handed over, not the constructor's arguments, so that the text lives as long
    // as the options even where they hold views.
    options_->config->endpoint = endpoint_;
    options_->config->access_key_id = key_id_;
    options_->config->access_key_secret = secret_;
    options_->ctl = http_controller_create(pool_);
  }
  ~Session() { http_io_deinitialize(); }

  RequestOptions& options() { return *options_; }
  Pool& pool() { return pool_; }
  void set_secret(std::string secret) {
    // The option is set again after the member changes, because it would otherwise still stand for
    // the old text.
    secret_ = std::move(secret), options_->config->access_key_secret = secret_;
  }

 private:
  Pool pool_;
  std::string endpoint_, key_id_, secret_;
  RequestOptions* options_ = nullptr;
};

// Starts an upload and sends the file in parts of `part_bytes`; the status of the
// first failure, or of the last part.
Status upload_parts(Session& session, const std::string& key, const TempFile& file,
                    std::int64_t part_bytes, std::string_view& upload_id) {
  Status status =
      init_multipart_upload(session.options(), kBucket, key, upload_id, nullptr, nullptr);
  if (!status.is_ok())
    return status;
  std::int64_t size = static_cast<std::int64_t>(file.bytes().size());
  int number = 1;
  // Numbers start at 1 and the ranges join without a gap: 409,617 bytes give 0-204800,
  // 204800-409600 and 409600-409617. An empty file sends no part, and the status of the start is
  // returned.
  for (std::int64_t start = 0; start < size; start += part_bytes, ++number) {
    UploadFile* part = create_upload_file(session.pool());
    std::string path = file.path().string();
    // filename is only a view and `path` ends with this pass of the loop, so the text is copied
    // into the pool.
    part->filename = session.pool().strdup(path);
    part->file_pos = start;
    part->file_last = std::min(size, start + part_bytes);
    Table* headers = nullptr;
    status =
        upload_part_from_file(session.options(), kBucket, key, upload_id, number, *part, &headers);
    if (!status.is_ok())
      return status;
    // The ETag only has to be present here; complete_from_listing takes the values from the
    // listing.
    EXPECT_NE(headers->get("ETag"), nullptr);
  }
  return status;
}

// Lists the parts and completes the upload from the listing.
Status complete_from_listing(Session& session, const std::string& key, std::string_view upload_id) {
  // The default asks for up to 1000 parts and `truncated` is not followed, so this helper suits
  // uploads of no more parts than that.
  ListUploadPartParams* params = create_list_upload_part_params(session.pool());
  Status status = list_upload_part(session.options(), kBucket, key, upload_id, *params, nullptr);
  if (!status.is_ok())
    return status;
  std::vector<CompletePartContent> parts;
  for (const ListPartContent& listed : params->part_list)
    parts.push_back(CompletePartContent{listed.part_number, listed.etag});
  return complete_multipart_upload(session.options(), kBucket, key, upload_id, parts, nullptr,
                                   nullptr);
}

// GoogleTest makes a new fixture for each test, so an upload left unfinished in one is not counted
// in the next.
class MultipartTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so a server that did not start is reported once
  // and not as a row of failed requests.
  void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error(); }
  // Must stay declared before server_, whose initializer reads it: members are constructed in the
  // order of their declaration.
  ServerOptions keys_;
  ObjstoreServer server_{keys_};
};

TEST_F(MultipartTest, UploadsListsAndCompletesAFileOfManyParts) {
  // 50 MB in 200 KiB parts: 245 parts, the last one shorter.
  TempFile file(50'000'000);
  Session session(server_, keys_);
  // The slash, the space and the Chinese characters must survive the way into the URL and back to
  // a path on the server.
  const std::string key = "项目/图纸 A.dwg";
  std::string_view upload_id;
  Status status = upload_parts(session, key, file, kPartBytes, upload_id);
  ASSERT_EQ(status.code, 200) << status.error_code << " " << status.message();

  ListUploadPartParams* params = create_list_upload_part_params(session.pool());
  ASSERT_EQ(list_upload_part(session.options(), kBucket, key, upload_id, *params, nullptr).code,
            200);
  // 244 full parts make 49,971,200 bytes, which leaves 28,800 bytes for part 245.
  ASSERT_EQ(params->part_list.size(), 245u);
  EXPECT_FALSE(params->truncated);
  EXPECT_EQ(params->part_list.front().part_number, "1");
  EXPECT_EQ(params->part_list.back().size, std::to_string(50'000'000 - 244 * kPartBytes));

  status = complete_from_listing(session, key, upload_id);
  ASSERT_EQ(status.code, 200) << status.error_code << " " << status.message();
  // Compared inside EXPECT_TRUE, so that a mismatch does not print 50 MB of bytes as EXPECT_EQ
  // would.
  EXPECT_TRUE(testkit::ReadFileBytes(server_.object_path(kBucket, key)) == file.bytes());
  EXPECT_EQ(server_.unfinished_upload_count(), 0);
}

TEST_F(MultipartTest, VirtualHostAddressingReachesTheBucketAsASubDomain) {
  TempFile file(2 * kPartBytes + 17);
  Session session(server_, keys_, "http://" + server_.host_endpoint());
  // The key holds both a space and a plus sign, so an encoding that mixes them up would not lead
  // to the expected object path.
  const std::string key = "目录 1/b+c.dwg";
  std::string_view upload_id;
  Status status = upload_parts(session, key, file, kPartBytes, upload_id);
  ASSERT_EQ(status.code, 200) << status.error_code << " " << status.message();
  status = complete_from_listing(session, key, upload_id);
  ASSERT_EQ(status.code, 200) << status.error_code << " " << status.message();
  EXPECT_TRUE(testkit::ReadFileBytes(server_.object_path(kBucket, key)) == file.bytes());
}

TEST_F(MultipartTest, ListingContinuesAfterItsMarker) {
  TempFile file(5 * kPartBytes);
  Session session(server_, keys_);
  std::string_view upload_id;
  ASSERT_EQ(upload_parts(session, "a.dwg", file, kPartBytes, upload_id).code, 200);
  ListUploadPartParams* params = create_list_upload_part_params(session.pool());
  // Five parts at three a listing: the first holds 1 to 3 and is truncated with marker 3, the
  // second holds 4 and 5 and ends the list.
  params->max_ret = 3;
  ASSERT_EQ(list_upload_part(session.options(), kBucket, "a.dwg", upload_id, *params, nullptr).code,
            200);
  ASSERT_EQ(params->part_list.size(), 3u);
  EXPECT_TRUE(params->truncated);
  EXPECT_EQ(params->next_part_number_marker, "3");
  // A copy is needed: list_upload_part clears next_part_number_marker before it reads
  // part_number_marker, which is only a view.
  std::string marker = params->next_part_number_marker;
  params->part_number_marker = marker;
  ASSERT_EQ(list_upload_part(session.options(), kBucket, "a.dwg", upload_id, *params, nullptr).code,
            200);
  ASSERT_EQ(params->part_list.size(), 2u);
  EXPECT_EQ(params->part_list[0].part_number, "4");
  EXPECT_FALSE(params->truncated);
}

TEST_F(MultipartTest, AWrongSecretIsRefusedWithTheServiceError) {
  Session session(server_, keys_);
  // Only the client's side changes; the server was built from keys_ and still expects the right
  // secret.
  session.set_secret("not-the-secret");
  std::string_view upload_id;
  Status status =
      init_multipart_upload(session.options(), kBucket, "a.dwg", upload_id, nullptr, nullptr);
  EXPECT_EQ(status.code, 403);
  EXPECT_EQ(status.error_code, "SignatureDoesNotMatch");
  EXPECT_EQ(status.message(),
            "The request signature we calculated does not match the signature you provided. Check "
            "your key and "
            "signing method.");
  EXPECT_FALSE(status.req_id.empty());
  // The refusal leaves nothing behind: no id for the caller and, as the count below shows, no
  // upload on the server.
  EXPECT_TRUE(upload_id.empty());
  EXPECT_EQ(server_.unfinished_upload_count(), 0);
}

TEST_F(MultipartTest, AKeyIdWithLineBreaksNeverReachesTheWire) {
  ServerOptions injected = keys_;
  // If this id went unchanged into a request header, the CR LF would end that line and start a
  // header of its own.
  injected.key_id = keys_.key_id + "\r\nX-Injected: 1";
  Session session(server_, injected);
  std::string_view upload_id;
  Status status =
      init_multipart_upload(session.options(), kBucket, "a.dwg", upload_id, nullptr, nullptr);
  // The negative code shows that the request was refused locally; a server that does not know the
  // id answers 403, as the next test shows.
  EXPECT_EQ(status.code, kStatusInvalidArgument);
  EXPECT_EQ(server_.unfinished_upload_count(), 0);
}

TEST_F(MultipartTest, AnUnknownKeyIdIsRefused) {
  ServerOptions other = keys_;
  other.key_id = "LTAIunknown";
  Session session(server_, other);
  std::string_view upload_id;
  Status status =
      init_multipart_upload(session.options(), kBucket, "a.dwg", upload_id, nullptr, nullptr);
  EXPECT_EQ(status.code, 403);
  // A wrong id and a wrong secret both give 403, so error_code is what tells them apart.
  EXPECT_EQ(status.error_code, "InvalidAccessKeyId");
}

TEST_F(MultipartTest, ACompletionWithAWrongETagLeavesNoObject) {
  TempFile file(2 * kPartBytes);
  Session session(server_, keys_);
  std::string_view upload_id;
  ASSERT_EQ(upload_parts(session, "a.dwg", file, kPartBytes, upload_id).code, 200);
  // Part 1 was uploaded, so the ETag is what the server objects to. The inner quotes belong to the
  // ETag's text.
  std::vector<CompletePartContent> parts = {{"1", "\"00000000000000000000000000000000\""}};
  Status status = complete_multipart_upload(session.options(), kBucket, "a.dwg", upload_id, parts,
                                            nullptr, nullptr);
  EXPECT_EQ(status.code, 400);
  EXPECT_EQ(status.error_code, "InvalidPart");
  EXPECT_FALSE(std::filesystem::exists(server_.object_path(kBucket, "a.dwg")));
  // A refused completion does not use up the upload, which still counts as unfinished.
  EXPECT_EQ(server_.unfinished_upload_count(), 1);
}

TEST_F(MultipartTest, LocalFileProblemsAreReportedBeforeSending) {
  TempFile file(1000);
  Session session(server_, keys_);
  std::string_view upload_id;
  // The cases need a real upload id, so that each one fails for its own reason and not for a
  // missing id.
  ASSERT_EQ(
      init_multipart_upload(session.options(), kBucket, "a.dwg", upload_id, nullptr, nullptr).code,
      200);
  struct Case {
    const char* name;
    std::string filename;
    std::int64_t pos, last;
    int code;
  };
  const std::string path = file.path().string();
  // The file holds 1000 bytes, so an end of 1001 is one too many. The folder exists but is no
  // regular file, and that is checked before the range, so its empty range never matters.
  const Case cases[] = {
      {"missing file", path + ".missing", 0, 10, kStatusOpenFileError},
      {"a folder", "/tmp", 0, 0, kStatusOpenFileError},
      {"range past the end", path, 900, 1001, kStatusInvalidArgument},
      {"reversed range", path, 10, 5, kStatusInvalidArgument},
      {"negative start", path, -1, 5, kStatusInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadFile part{c.filename, c.pos, c.last};
    Status status =
        upload_part_from_file(session.options(), kBucket, "a.dwg", upload_id, 1, part, nullptr);
    EXPECT_EQ(status.code, c.code);
    EXPECT_FALSE(status.message().empty());
  }
  // File and range are valid here, which leaves the part number or the upload id as the only
  // fault; 0 and 10001 lie just outside the allowed 1-10000.
  UploadFile whole{path, 0, 1000};
  EXPECT_EQ(
      upload_part_from_file(session.options(), kBucket, "a.dwg", upload_id, 0, whole, nullptr).code,
      kStatusInvalidArgument);
  EXPECT_EQ(
      upload_part_from_file(session.options(), kBucket, "a.dwg", upload_id, 10001, whole, nullptr)
          .code,
      kStatusInvalidArgument);
  EXPECT_EQ(upload_part_from_file(session.options(), kBucket, "a.dwg", "", 1, whole, nullptr).code,
            kStatusInvalidArgument);
}

TEST(MultipartFaultTest, AFailedPartLeavesTheUploadUnfinished) {
  ServerOptions options;
  // upload_parts returns at the first failure, so of the three parts the third is never sent and
  // no completion is asked for.
  options.fail_part = 2;
  ObjstoreServer server(options);
  ASSERT_TRUE(server.started()) << server.error();
  TempFile file(3 * kPartBytes);
  Session session(server, options);
  std::string_view upload_id;
  Status status = upload_parts(session, "a.dwg", file, kPartBytes, upload_id);
  EXPECT_EQ(status.code, 500);
  EXPECT_EQ(status.error_code, "InternalError");
  EXPECT_EQ(status.message(), "We encountered an internal error. Please try again.");
  EXPECT_FALSE(std::filesystem::exists(server.object_path(kBucket, "a.dwg")));
  EXPECT_EQ(server.unfinished_upload_count(), 1);
}

TEST(MultipartFaultTest, ACompletionAnswered200WithAnErrorDocumentIsThatError) {
  ServerOptions options;
  options.complete_error = true;
  ObjstoreServer server(options);
  ASSERT_TRUE(server.started()) << server.error();
  TempFile file(2 * kPartBytes);
  Session session(server, options);
  std::string_view upload_id;
  ASSERT_EQ(upload_parts(session, "a.dwg", file, kPartBytes, upload_id).code, 200);
  Status status = complete_from_listing(session, "a.dwg", upload_id);
  EXPECT_FALSE(status.is_ok());
  // The code is the layer's own, since the HTTP status was a success; error_code and message come
  // from the document.
  EXPECT_EQ(status.code, kStatusBadReply);
  EXPECT_EQ(status.error_code, "InternalError");
  EXPECT_EQ(status.message(), "Please try again.");
  EXPECT_FALSE(std::filesystem::exists(server.object_path(kBucket, "a.dwg")));
}

TEST(MultipartFaultTest, ASlowServerRunsIntoTheRequestTimeOut) {
  ServerOptions options;
  // Ten times the request limit set below, so that a slow machine does not change the outcome.
  options.delay_ms = 3000;
  ObjstoreServer server(options);
  ASSERT_TRUE(server.started()) << server.error();
  Session session(server, options);
  session.options().ctl->request_timeout_ms = 300;
  std::string_view upload_id;
  Status status =
      init_multipart_upload(session.options(), kBucket, "a.dwg", upload_id, nullptr, nullptr);
  EXPECT_EQ(status.code, kStatusRequestTimeout);
  EXPECT_EQ(status.error_code, kErrorCodeHttpIo);
  EXPECT_FALSE(status.message().empty());
}

// A part carries a file's bytes: it ends only at a stall, however long a slow link takes,
// while the short requests keep their whole-request limit (above), here half a second. The
// slow server reads the part over some seconds; the stall limit is six, above the time the
// sender's socket buffer (up to 4 MB here) takes to drain after its last write, and above
// the pauses of a server thread starved on a loaded machine.
TEST(MultipartFaultTest, APartThatKeepsMovingIsNeverCutOffAndAStalledOneFails) {
  struct Case {
    const char* name;
    int read_pause_ms;  // after each 16 KiB the server reads
    int code;
  };
  // 8 MiB in reads of 16 KiB are 512 pauses: at 4 ms they take about two seconds, four times the
  // request limit, yet no single one comes near the stall limit. A pause of 30 seconds is five
  // times the stall limit.
  const Case cases[] = {
      {"a part the server reads slowly", 4, 200},
      {"a part the server stops reading", 30000, kStatusRequestTimeout},
  };
  // Larger than the socket buffer named above, so the sender cannot hand over the whole part at
  // once and has to wait for the server's reads.
  constexpr std::int64_t kSlowPartBytes = 8 << 20;
  TempFile file(kSlowPartBytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions options;
    options.read_pause_ms = c.read_pause_ms;
    ObjstoreServer server(options);
    ASSERT_TRUE(server.started()) << server.error();
    Session session(server, options);
    session.options().ctl->stall_limit_ms = 6000;
    session.options().ctl->request_timeout_ms = 500;
    std::string_view upload_id;
    // The part size equals the file size, so there is one part, and the status is that of this
    // part once the start has passed.
    Status status = upload_parts(session, "slow.dwg", file, kSlowPartBytes, upload_id);
    EXPECT_EQ(status.code, c.code) << status.message();
  }
}

TEST(MultipartFaultTest, NoServerGivesAConnectionFailure) {
  int port = 0;
  {
    ObjstoreServer server;
    ASSERT_TRUE(server.started()) << server.error();
    // The number outlives the server, which ends with this block; the request below then meets a
    // port where nothing is expected to listen.
    port = server.port();
  }
  ASSERT_TRUE(http_io_initialize("").ok());
  Pool pool;
  RequestOptions* options = request_options_create(pool);
  options->config = config_create(pool);
  std::string endpoint = "127.0.0.1:" + std::to_string(port);
  options->config->endpoint = endpoint;
  options->config->access_key_id = "id";
  options->config->access_key_secret = "secret";
  options->ctl = http_controller_create(pool);
  std::string_view upload_id;
  Status status = init_multipart_upload(*options, kBucket, "a.dwg", upload_id, nullptr, nullptr);
  // There is no Session here to release the start. The count has to return to zero for the next
  // test, which begins with a stopped layer.
  http_io_deinitialize();
  EXPECT_EQ(status.code, kStatusConnectionFailed);
  EXPECT_FALSE(status.message().empty());
}

TEST(HttpIoTest, RequestsNeedTheStartedLayerAndAStartCanFail) {
  Pool pool;
  RequestOptions* options = request_options_create(pool);
  options->config = config_create(pool);
  // A well-formed endpoint lets the address step pass, so that the missing start is what makes the
  // request fail.
  options->config->endpoint = "127.0.0.1:9";
  options->ctl = http_controller_create(pool);
  std::string_view upload_id;
  EXPECT_EQ(init_multipart_upload(*options, kBucket, "a", upload_id, nullptr, nullptr).code,
            kStatusNotInitialized);

  // The failing call uses up the flag, so the start after it succeeds. The failed one did not
  // raise the count, and a single release therefore stops the layer again.
  http_io_fail_next_initialize_for_testing();
  Result<void> failed = http_io_initialize("");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, kStatusNotInitialized);
  EXPECT_FALSE(http_io_initialized());
  ASSERT_TRUE(http_io_initialize("").ok());
  EXPECT_TRUE(http_io_initialized());
  http_io_deinitialize();
  EXPECT_FALSE(http_io_initialized());
}

}  // namespace
}  // namespace platform::objstore

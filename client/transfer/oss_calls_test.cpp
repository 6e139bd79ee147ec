/*
 * Checks the request set-up, the signed address and the multipart start against a local
 * ObjstoreServer, with libcurl as an independent reader. The fixture starts the server before
 * http_io and then creates the options in its pool; each fixture test fills those options through
 * InitOssRequestOptions before it signs or sends anything. What the calls do is judged by their
 * results and by the files the server keeps on disk. The two tests outside the fixture send no
 * request and so run without a server.
 */
#include "client/transfer/oss_calls.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "platform/fs/test_folder.h"
#include "platform/objstore/http_io.h"
#include "platform/text/format.h"
#include "testkit/file_bytes.h"
#include "testpeers/objstore/objstore_server.h"

namespace objstore = platform::objstore;
using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;

namespace {

constexpr const char* kBucket = "design-files";
constexpr long kFetchTimeoutMs = 10'000;

// Write callback for libcurl, which may call it several times for one body. It must return the
// full byte count: any smaller number makes the transfer fail with a write error.
size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// GET of a signed address, as the download dialog fetches it over plain HTTP.
long Fetch(const char* url, std::string& body) {
  // Stays 0 when the transfer itself fails, so a caller can tell that from an HTTP error such as
  // 403.
  long status = 0;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kFetchTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  // Reaches Append as its user pointer, so it has to be the address of a std::string.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

// The data() comparisons check addresses, not contents: the configuration holds views, so the
// caller's texts must outlive every use of the options.
TEST(InitOssRequestOptionsTest, StoresAClearedConfigurationThatRefersToTheTexts) {
  objstore::Pool pool;
  objstore::RequestOptions* options = objstore::request_options_create(pool);
  const char endpoint[] = "oss-cn-hangzhou.aliyuncs.com";
  const char keyId[] = "LTAIkey";
  const char secret[] = "secret";
  objstore::HttpController* ctl = InitOssRequestOptions(options, endpoint, keyId, secret, 0);
  ASSERT_NE(ctl, nullptr);
  EXPECT_EQ(options->ctl, ctl);
  EXPECT_EQ(ctl->connect_timeout_ms, objstore::kConnectTimeoutMs);
  ASSERT_NE(options->config, nullptr);
  EXPECT_EQ(options->config->endpoint.data(), endpoint);
  // sizeof counts the closing NUL: the array has 29 bytes, the view must have 28.
  EXPECT_EQ(options->config->endpoint.size(), sizeof endpoint - 1);
  EXPECT_EQ(options->config->access_key_id.data(), keyId);
  EXPECT_EQ(options->config->access_key_secret.data(), secret);
  EXPECT_TRUE(options->config->sts_token.empty());
  EXPECT_EQ(options->config->is_cname, 0);
}

class OssCallsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs with options_ still null.
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.error();
    ASSERT_TRUE(objstore::http_io_initialize("").ok());
    endpoint_ = server_.ip_endpoint();
    options_ = objstore::request_options_create(pool_);
  }
  void TearDown() override { objstore::http_io_deinitialize(); }

  // Must be declared before server_, which is constructed from it. The tests sign with these same
  // keys, so the server can verify their signatures.
  ServerOptions keys_;
  ObjstoreServer server_{keys_};
  std::string endpoint_;
  objstore::Pool pool_;
  objstore::RequestOptions* options_ = nullptr;
};

// The name holds Chinese characters, a slash and a space, so the address works only if the path is
// escaped and the signature still matches what the server computes.
TEST_F(OssCallsTest, SignedAddressOfNowPlusAnHourDownloadsTheObject) {
  const std::string object = "项目/图纸 1.dwg";
  std::filesystem::path stored = server_.object_path(kBucket, object);
  std::filesystem::create_directories(stored.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the fetch.
  std::ofstream(stored, std::ios::binary) << "drawing bytes";

  InitOssRequestOptions(options_, endpoint_.c_str(), keys_.key_id.c_str(), keys_.secret.c_str(), 0);
  objstore::HttpRequest* request = objstore::http_request_create(pool_);
  // The expiry is a point in time in Unix seconds, not a duration.
  const char* url =
      GenerateOssSignedUrl(options_, kBucket, object.c_str(), std::time(nullptr) + 3600, request);
  ASSERT_NE(url, nullptr);
  // The request keeps the bucket and the object name unescaped; only the returned address is
  // escaped.
  EXPECT_EQ(request->uri, "design-files/" + object);
  std::string body;
  EXPECT_EQ(Fetch(url, body), 200) << body;
  EXPECT_EQ(body, "drawing bytes");
}

// 9,999,999,999 does not fit in 32 bits, and -5 printed as unsigned would read
// 18446744073709551611, so each value catches a different wrong conversion.
TEST(GenerateOssSignedUrlTest, ExpiryIsAPlainSigned64BitDecimal) {
  objstore::Pool pool;
  objstore::RequestOptions* options = objstore::request_options_create(pool);
  InitOssRequestOptions(options, "oss.example.com", "KEY", "SECRET", 0);
  for (std::int64_t expires : {std::int64_t{9'999'999'999}, std::int64_t{-5}}) {
    objstore::HttpRequest* request = objstore::http_request_create(pool);
    const char* url = GenerateOssSignedUrl(options, kBucket, "a.dwg", expires, request);
    ASSERT_NE(url, nullptr);
    // The ampersands on both sides make the whole number match, not just its first digits.
    EXPECT_NE(std::string(url).find("&Expires=" + std::to_string(expires) + "&"), std::string::npos)
        << url;
  }
}

TEST_F(OssCallsTest, NoAddressWithoutAKeyOrWithABadEndpoint) {
  objstore::HttpRequest* request = objstore::http_request_create(pool_);
  InitOssRequestOptions(options_, endpoint_.c_str(), keys_.key_id.c_str(), "", 0);
  EXPECT_EQ(GenerateOssSignedUrl(options_, kBucket, "a.dwg", 1, request), nullptr);
  InitOssRequestOptions(options_, "", keys_.key_id.c_str(), keys_.secret.c_str(), 0);
  EXPECT_EQ(GenerateOssSignedUrl(options_, kBucket, "a.dwg", 1, request), nullptr);
}

TEST_F(OssCallsTest, MultipartStartGivesTheUploadIdForPartsListingAndCompletion) {
  InitOssRequestOptions(options_, endpoint_.c_str(), keys_.key_id.c_str(), keys_.secret.c_str(), 0);
  const char* object = "a/b.dwg";
  // Only a view: the text behind it must stay valid until the completion call below.
  std::string_view uploadId;
  objstore::Table* respHeaders = nullptr;
  objstore::Status status =
      InitOssMultipartUpload(options_, kBucket, object, &uploadId, &respHeaders);
  ASSERT_EQ(status.code, 200) << status.message();
  EXPECT_FALSE(uploadId.empty());
  ASSERT_NE(respHeaders, nullptr);
  EXPECT_NE(respHeaders->get("x-oss-request-id"), nullptr);

  // The sync dialog's sequence: parts from the file, the listing, completion from it.
  platform::fs::ScratchFolder folder("oss-calls");
  std::filesystem::path local = folder / "b.dwg";
  // 256,000 bytes plus the 4 of the tail make 256,004, so parts of 204,800 bytes give one full
  // part and one of 51,204. The differing tail shows a lost or misplaced end.
  std::string bytes(250 * 1024, 'x');
  bytes += "tail";
  std::ofstream(local, std::ios::binary) << bytes;
  const std::int64_t partBytes = 200 * 1024;
  std::string localName = local.string();
  int number = 1;
  for (std::int64_t start = 0; start < static_cast<std::int64_t>(bytes.size());
       start += partBytes, ++number) {
    objstore::UploadFile* part = objstore::create_upload_file(pool_);
    part->filename = localName;
    part->file_pos = start;
    // file_last is the offset just past the part, so the second part runs from 204,800 to 256,004.
    part->file_last =
        std::min<std::int64_t>(start + partBytes, static_cast<std::int64_t>(bytes.size()));
    ASSERT_EQ(objstore::upload_part_from_file(*options_, kBucket, object, uploadId, number, *part,
                                              nullptr)
                  .code,
              200);
  }
  // The defaults ask for up to 1000 parts from the start, so one call lists both parts and no
  // paging is needed.
  objstore::ListUploadPartParams* params = objstore::create_list_upload_part_params(pool_);
  EXPECT_EQ(params->max_ret, 1000);
  EXPECT_TRUE(params->part_number_marker.empty());
  ASSERT_EQ(objstore::list_upload_part(*options_, kBucket, object, uploadId, *params, nullptr).code,
            200);
  std::vector<objstore::CompletePartContent> parts;
  for (const objstore::ListPartContent& listed : params->part_list)
    parts.push_back({listed.part_number, listed.etag});
  // Checked before completion, so that a part missing from the listing is not first noticed as a
  // damaged object.
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_EQ(objstore::complete_multipart_upload(*options_, kBucket, object, uploadId, parts,
                                                nullptr, nullptr)
                .code,
            200);
  // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of 256,004 bytes.
  EXPECT_TRUE(testkit::ReadFileBytes(server_.object_path(kBucket, object)) == bytes);
}

TEST_F(OssCallsTest, ABadSignatureGivesTheServiceErrorForTheDialogText) {
  InitOssRequestOptions(options_, endpoint_.c_str(), keys_.key_id.c_str(), "wrong secret", 0);
  std::string_view uploadId;
  // The reply headers are optional: null is passed when the caller does not want them.
  objstore::Status status = InitOssMultipartUpload(options_, kBucket, "a.dwg", &uploadId, nullptr);
  EXPECT_EQ(status.code, 403);
  EXPECT_EQ(status.error_code, "SignatureDoesNotMatch");
  std::string message(status.message());
  EXPECT_EQ(platform::text::format("连接服务失败：[%s]", message.c_str()),
            "连接服务失败：[The request signature we calculated does not match the signature you "
            "provided. Check "
            "your key and signing method.]");

  // A reply without a message gives an empty text, never a null one.
  objstore::Status bare;
  bare.code = 502;
  EXPECT_EQ(platform::text::format("连接服务失败：[%s]", std::string(bare.message()).c_str()),
            "连接服务失败：[]");
}

}  // namespace

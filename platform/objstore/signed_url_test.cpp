/*
 * Checks signed download addresses end to end: an address is built with get_object_uri and
 * gen_signed_url, then fetched by a bare libcurl GET that adds no signing headers, so the address
 * alone must satisfy the server. The fixture starts the HTTP layer and writes the object straight
 * into the test server's storage, so no upload code takes part. One test expects the stored bytes
 * back through both endpoint forms, the other expects refusals.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "platform/objstore/address.h"
#include "platform/objstore/http_io.h"
#include "platform/objstore/sign.h"
#include "testpeers/objstore/objstore_server.h"

namespace platform::objstore {
namespace {

using testing_objstore::ObjstoreServer;
using testing_objstore::ServerOptions;

constexpr long kFetchTimeoutMs = 10'000;

struct Fetched {
  long status = 0;
  std::string body;
};

size_t append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A plain HTTP GET of `url`, as the download dialog makes it.
Fetched fetch(const std::string& url) {
  // A failed transfer leaves status at 0, which no expected HTTP status equals, so the caller's
  // comparison fails.
  Fetched fetched;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kFetchTimeoutMs);
  // An empty proxy makes libcurl ignore the proxy environment variables and go straight to the
  // test server.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
  curl_easy_cleanup(curl);
  return fetched;
}

class SignedUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.error();
    ASSERT_TRUE(http_io_initialize("").ok());
    std::filesystem::path stored = server_.object_path("design-files", key_);
    std::filesystem::create_directories(stored.parent_path());
    std::ofstream(stored, std::ios::binary) << content_;
  }
  void TearDown() override { http_io_deinitialize(); }

  // The signed address of the stored object, valid until `expires`.
  std::string signed_url(const std::string& endpoint, const std::string& secret,
                         std::int64_t expires, const std::string& key) {
    Pool pool;
    RequestOptions options(pool);
    Config config;
    config.endpoint = endpoint;
    config.access_key_id = keys_.key_id;
    config.access_key_secret = secret;
    options.config = &config;
    HttpRequest req;
    EXPECT_TRUE(get_object_uri(options, "design-files", key, req).ok());
    Result<const char*> url = gen_signed_url(options, std::to_string(expires), req);
    EXPECT_TRUE(url.ok());
    // The text is copied into the returned string before `pool` and `options` are destroyed.
    return url.ok() ? url.value() : "";
  }

  ServerOptions keys_;
  ObjstoreServer server_{keys_};
  const std::string key_ = "项目 1/图纸+说明.dwg";
  // The explicit length keeps the NUL byte: 6 letters and digits, CR LF, then three more bytes
  // make 11. Without it the string would end after 8.
  const std::string content_ = std::string("AC1018\r\n\0\x01\xff", 11);
};

TEST_F(SignedUrlTest, DownloadsTheObjectInBothAddressings) {
  std::int64_t expires = std::time(nullptr) + 3600;
  for (const std::string& endpoint : {server_.ip_endpoint(), "http://" + server_.host_endpoint()}) {
    SCOPED_TRACE(endpoint);
    Fetched fetched = fetch(signed_url(endpoint, keys_.secret, expires, key_));
    EXPECT_EQ(fetched.status, 200) << fetched.body;
    EXPECT_EQ(fetched.body, content_);
  }
}

TEST_F(SignedUrlTest, RefusesAWrongSecretAnExpiredAddressAndAnotherObject) {
  std::int64_t later = std::time(nullptr) + 3600;
  struct Case {
    const char* name;
    std::string url;
    long status;
    const char* code;
  };
  std::string valid = signed_url(server_.ip_endpoint(), keys_.secret, later, key_);
  std::string other_object = valid;
  // Searching with the "?" finds the extension at the end of the path, where the query begins.
  // Only the name changes, so the signature still belongs to the .dwg key.
  other_object.replace(other_object.find(".dwg?"), 4, ".dxf");
  const Case cases[] = {
      {"wrong secret", signed_url(server_.ip_endpoint(), "wrong", later, key_), 403,
       "SignatureDoesNotMatch"},
      {"expired", signed_url(server_.ip_endpoint(), keys_.secret, std::time(nullptr) - 1, key_),
       403, "<Message>Request has expired.</Message>"},
      {"other object", other_object, 403, "SignatureDoesNotMatch"},
      {"missing object", signed_url(server_.ip_endpoint(), keys_.secret, later, "nothing.dwg"), 404,
       "NoSuchKey"},
  };
  // The missing object is signed correctly for its own key, so it gets past the signature check
  // and yields 404, not 403.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fetched fetched = fetch(c.url);
    EXPECT_EQ(fetched.status, c.status);
    EXPECT_NE(fetched.body.find(c.code), std::string::npos) << fetched.body;
  }
}

}  // namespace
}  // namespace platform::objstore

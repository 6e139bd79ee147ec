/*
 * Checks the signing steps from the inside out: first the resource, the header block and the whole
 * string to sign, then the digest and the date, and last the two functions that sign a request.
 * The early tests compare with texts written out in full. The later ones compute the expected
 * signature from such a text, so a failure there points at how the parts are joined rather than at
 * the digest. No test sends anything.
 */
#include "platform/objstore/sign.h"

#include <gtest/gtest.h>

#include "platform/objstore/address.h"

namespace platform::objstore {
namespace {

// Fills the address fields by hand, so these tests do not depend on get_object_uri(). The resource
// carries the bucket in front of the path, and the signed text is expected to hold it unencoded.
HttpRequest request(const char* method, std::vector<std::pair<std::string, std::string>> query) {
  HttpRequest req;
  req.method = method;
  req.proto = "http://";
  req.host = "files.oss.example.com";
  req.uri = "设计/a.dwg";
  req.resource = "files/设计/a.dwg";
  req.query = std::move(query);
  return req;
}

TEST(CanonicalizedResourceTest, SignsOnlySubResourcesSorted) {
  EXPECT_EQ(canonicalized_resource(request("PUT", {{"uploadId", "U1"}, {"partNumber", "7"}})),
            "/files/设计/a.dwg?partNumber=7&uploadId=U1");
  EXPECT_EQ(canonicalized_resource(request("POST", {{"uploads", ""}})),
            "/files/设计/a.dwg?uploads");
  // Both listing parameters must vanish from the result; an unsigned name leaves no stray
  // separator behind.
  EXPECT_EQ(canonicalized_resource(request(
                "GET", {{"uploadId", "U1"}, {"max-parts", "1000"}, {"part-number-marker", ""}})),
            "/files/设计/a.dwg?uploadId=U1");
  EXPECT_EQ(canonicalized_resource(request("GET", {})), "/files/设计/a.dwg");
}

TEST(CanonicalizedOssHeadersTest, LowerCasesTrimsAndSorts) {
  Table headers;
  // Set first but expected last: once lowered, "x-oss-meta-author" sorts after "x-oss-acl" and
  // "x-oss-date". Left in capitals it would sort first.
  headers.set("X-OSS-Meta-Author", "  张三 ");
  headers.set("Content-Type", "text/plain");
  headers.set("x-oss-date", "Tue, 15 Dec 2026 22:00:00 GMT");
  headers.set("x-oss-acl", "private");
  EXPECT_EQ(
      canonicalized_oss_headers(headers),
      "x-oss-acl:private\nx-oss-date:Tue, 15 Dec 2026 22:00:00 GMT\nx-oss-meta-author:张三\n");
}

TEST(StringToSignTest, HasVerbMd5TypeDateHeadersAndResource) {
  HttpRequest req = request("PUT", {{"partNumber", "2"}, {"uploadId", "U"}});
  req.headers.set("Content-MD5", "eB5eJF1ptWaXm4bijSPyxw==");
  req.headers.set("Content-Type", "application/octet-stream");
  req.headers.set("x-oss-meta-a", "1");
  EXPECT_EQ(
      string_to_sign(req, "Tue, 15 Dec 2026 22:00:00 GMT"),
      "PUT\neB5eJF1ptWaXm4bijSPyxw==\napplication/octet-stream\nTue, 15 Dec 2026 22:00:00 GMT\n"
      "x-oss-meta-a:1\n/files/设计/a.dwg?partNumber=2&uploadId=U");
}

TEST(SignatureTest, IsBase64OfHmacSha1) {
  // RFC 2202 test case 2 for HMAC-SHA1, in base64.
  EXPECT_EQ(signature("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
}

TEST(GmtDateTest, FormatsAsHttpDate) {
  // Time zero checks the padding to two digits and the offset of the year, as tm_year is 70 here.
  EXPECT_EQ(gmt_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(gmt_date(1797372000), "Tue, 15 Dec 2026 22:00:00 GMT");
}

TEST(SignRequestTest, SetsDateTokenAndAuthorization) {
  Config config;
  config.access_key_id = "KEY";
  config.access_key_secret = "SECRET";
  config.sts_token = "TOKEN";
  HttpRequest req = request("POST", {{"uploads", ""}});
  sign_request(config, "Tue, 15 Dec 2026 22:00:00 GMT", req);
  ASSERT_NE(req.headers.get("Authorization"), nullptr);
  EXPECT_EQ(*req.headers.get("x-oss-security-token"), "TOKEN");
  // The two blank lines stand for the absent Content-MD5 and Content-Type. The token line shows
  // that the token was set before the text was signed.
  std::string expected = signature("SECRET",
                                   "POST\n\n\nTue, 15 Dec 2026 22:00:00 "
                                   "GMT\nx-oss-security-token:TOKEN\n/files/设计/a.dwg?uploads");
  EXPECT_EQ(*req.headers.get("Authorization"), "OSS KEY:" + expected);
}

// Options signed with a key pair for the endpoint oss.example.com.
class GenSignedUrlTest : public ::testing::Test {
 protected:
  GenSignedUrlTest() {
    config_.endpoint = "oss.example.com";
    config_.access_key_id = "KEY";
    config_.access_key_secret = "SECRET";
    options_.config = &config_;
  }
  // pool_ is declared before options_, which is built from it, and so is also destroyed after it.
  // The addresses returned by gen_signed_url() live in this pool.
  Pool pool_;
  RequestOptions options_{pool_};
  Config config_;
};

TEST_F(GenSignedUrlTest, PutsKeyIdExpiryAndEncodedSignatureInTheQuery) {
  HttpRequest req;
  ASSERT_TRUE(get_object_uri(options_, "files", "设计/a.dwg", req).ok());
  // A negative expiry is still a signed decimal and must pass through unchanged, both to the
  // fourth line of the signed text and to the query.
  Result<const char*> url = gen_signed_url(options_, "-1", req);
  ASSERT_TRUE(url.ok()) << url.error().message;
  // The 20-byte digest always ends in '=' in base64 and may contain '+' or '/', so the signature
  // has to be encoded for the query. The path is encoded in the address as well, but not in the
  // signed text.
  std::string sig = url_encode(signature("SECRET", "GET\n\n\n-1\n/files/设计/a.dwg"), false);
  EXPECT_EQ(std::string(url.value()),
            "http://files.oss.example.com/%E8%AE%BE%E8%AE%A1/"
            "a.dwg?OSSAccessKeyId=KEY&Expires=-1&Signature=" +
                sig);
}

TEST_F(GenSignedUrlTest, FailsWithoutKeysOrWithABadExpiry) {
  // In turn: no digits, a trailing letter, a fraction, a value above the 64-bit range (about
  // 9.2e18), and a leading space, which is not skipped.
  for (const char* expires : {"", "12a", "1.5", "99999999999999999999", " 1"}) {
    SCOPED_TRACE(expires);
    HttpRequest req;
    // Giving the request a valid address leaves the expiry as the one reason to fail.
    ASSERT_TRUE(get_object_uri(options_, "files", "a", req).ok());
    Result<const char*> url = gen_signed_url(options_, expires, req);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().code, kErrorCannotSign);
  }
  // options_ points at config_, so the change takes effect at once. The expiry "1" is valid, which
  // leaves the empty secret as the cause.
  config_.access_key_secret = "";
  HttpRequest req;
  ASSERT_TRUE(get_object_uri(options_, "files", "a", req).ok());
  EXPECT_FALSE(gen_signed_url(options_, "1", req).ok());
}

}  // namespace
}  // namespace platform::objstore

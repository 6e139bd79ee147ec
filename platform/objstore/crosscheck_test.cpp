// Signatures and signed addresses compared with those of the npm package ali-oss for the
// same inputs, computed offline by testpeers/objstore/crosscheck.js.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/objstore/address.h"
#include "platform/objstore/sign.h"
#include "testpeers/objstore/ali_oss.h"

namespace platform::objstore {
namespace {

constexpr const char* kKeyId = "LTAI5tCrossCheck01";
constexpr const char* kSecret = "q8Z3kF0x7mYpR2sVtW9uB4nH6jLcD1eA";
constexpr const char* kEndpoint = "oss-cn-hangzhou.aliyuncs.com";
constexpr const char* kBucket = "design-files";
// Fixed, so that each run signs the same text; a running clock would change the signatures from
// run to run.
constexpr const char* kDate = "Tue, 15 Dec 2026 22:00:00 GMT";

std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Expects two hex digits after each "%"; one too close to the end to have them is copied as it is.
// A "+" stays a "+", so an encoder that writes blanks that way would not compare equal to one that
// writes %20.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An address taken apart and decoded, so that two encoders that differ only in which
// safe characters they escape compare equal.
struct DecodedUrl {
  std::string origin;
  std::string path;
  // A map, so the order of the query entries does not count in the comparison; of a repeated name
  // the last value remains.
  std::map<std::string, std::string> query;
  bool operator==(const DecodedUrl&) const = default;
};

DecodedUrl decode_url(const std::string& url) {
  DecodedUrl decoded;
  size_t path_start = url.find('/', url.find("://") + 3);
  size_t query_start = url.find('?');
  decoded.origin = url.substr(0, path_start);
  // Without a query query_start is npos; the count is then larger than the text and substr stops
  // at its end.
  decoded.path = percent_decode(url.substr(path_start, query_start - path_start));
  std::stringstream query(query_start == std::string::npos ? "" : url.substr(query_start + 1));
  std::string entry;
  while (std::getline(query, entry, '&')) {
    size_t equals = entry.find('=');
    decoded.query[percent_decode(entry.substr(0, equals))] =
        equals == std::string::npos ? "" : percent_decode(entry.substr(equals + 1));
  }
  return decoded;
}

// gtest finds this by argument lookup and prints the decoded addresses with it when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const DecodedUrl& url) {
  out << url.origin << url.path;
  for (const auto& [name, value] : url.query)
    out << " " << name << "=" << value;
  return out;
}

struct RequestCase {
  // The key under which both sides file their result, so it must be unique across the request and
  // the address cases together.
  const char* id;
  const char* op;  // ali-oss's operation whose sub-resources apply, or "plain"
  const char* method;
  std::string object;
  std::vector<std::pair<std::string, std::string>> query;  // as our calls send it
  std::vector<std::pair<std::string, std::string>> headers;
  const char* sts_token = "";
};

struct UrlCase {
  const char* id;
  const char* endpoint;
  int is_cname;
  std::string object;
  // 64 bits wide, because one case lies beyond the range of a 32-bit time.
  std::int64_t expires;
};

// Runs in three steps: sign every case with our code, hand the same inputs to the script as one
// JSON document, then compare the two results id by id.
TEST(AliOssCrossCheckTest, SignaturesAndSignedAddressesAgree) {
  std::string why;
  // Without the package there is nothing to compare with, so the test is skipped with the reason
  // and does not fail.
  if (!testing_objstore::ensure_ali_oss(why))
    GTEST_SKIP() << why;

  // The rows vary what can change the text to be signed: query entries with and without a value,
  // header names in mixed case, values with blanks around them, names outside ASCII and a security
  // token.
  const std::vector<RequestCase> requests = {
      {"init",
       "init",
       "POST",
       "设计/图纸 1.dwg",
       {{"uploads", ""}},
       {{"Content-Type", "application/octet-stream"}}},
      {"part",
       "part",
       "PUT",
       "设计/图纸 1.dwg",
       {{"partNumber", "3"}, {"uploadId", "0004B9B2D3E1C0F0"}},
       {}},
      {"list",
       "list",
       "GET",
       "设计/图纸 1.dwg",
       {{"uploadId", "0004B9B2D3E1C0F0"}, {"max-parts", "1000"}, {"part-number-marker", ""}},
       {}},
      {"complete",
       "complete",
       "POST",
       "项目/子 目录/文件（副本）.dwg",
       {{"uploadId", "0004B9B2D3E1C0F0"}},
       {{"Content-Type", "application/xml"}, {"Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg=="}}},
      {"meta headers",
       "plain",
       "PUT",
       "a b+c&d=e?.txt",
       {},
       {{"Content-Type", "text/plain; charset=utf-8"},
        {"X-OSS-Meta-Author", "  张三 "},
        {"x-oss-object-acl", "private"},
        {"x-oss-date", kDate}}},
      {"emoji", "plain", "GET", "😀/照片.png", {}, {}},
      {"security token", "init", "POST", "a.dwg", {{"uploads", ""}}, {}, "CAISsecuritytoken=="},
  };
  const std::vector<UrlCase> urls = {
      {"url plain", kEndpoint, 0, "设计/图纸 1.dwg", 1765843200},
      {"url https", "https://oss-cn-shanghai.aliyuncs.com", 0, "a/b/c.dwg", 1765843200},
      {"url port", "http://oss.example.com:8080", 0, "(1)!*'~_-.txt", 1765843200},
      {"url cname", "http://files.example.com", 1, "文件 a+b.pdf", 1765843200},
      {"url past 2038", kEndpoint, 0, "图纸.dwg", 9'999'999'999},
      {"url negative", kEndpoint, 0, "图纸.dwg", -5},
  };

  // Holds the Authorization header for a request case and the whole signed address for an address
  // case.
  std::map<std::string, std::string> ours;
  std::string input =
      "{\"keyId\":" + json_text(kKeyId) + ",\"secret\":" + json_text(kSecret) + ",\"cases\":[";
  // Only the request loop needs this. The address loop below puts a comma before each entry, which
  // relies on the request table not being empty.
  bool first = true;
  for (const RequestCase& c : requests) {
    Pool pool;
    RequestOptions options(pool);
    Config config;
    config.endpoint = kEndpoint;
    config.access_key_id = kKeyId;
    config.access_key_secret = kSecret;
    config.sts_token = c.sts_token;
    options.config = &config;
    HttpRequest req;
    ASSERT_TRUE(get_object_uri(options, kBucket, c.object, req).ok());
    req.method = c.method;
    req.query = c.query;
    for (const auto& [name, value] : c.headers)
      req.headers.set(name, value);
    // Comes after the address, method, query and headers are filled in, since it signs the request
    // as it stands at that moment.
    sign_request(config, kDate, req);
    ours[c.id] = *req.headers.get("Authorization");
    std::string headers;
    // Read back after signing, so the script sees the headers as they are in the signed request.
    // Authorization is left out, as it is the very result to be compared.
    for (const auto& [name, value] : req.headers.entries()) {
      if (name != "Authorization")
        headers += (headers.empty() ? "" : ",") + json_text(name) + ":" + json_text(value);
    }
    // Points into the case's own query, which outlives its use here; a case without an upload id
    // sends an empty text.
    const std::string* upload_id = nullptr;
    for (const auto& [name, value] : c.query) {
      if (name == "uploadId")
        upload_id = &value;
    }
    // The part number is always written as 3, the number in the query of the "part" row; the two
    // have to be changed together.
    input += std::string(first ? "" : ",") + "{\"id\":" + json_text(c.id) +
             ",\"kind\":\"request\",\"op\":" + json_text(c.op) +
             ",\"endpoint\":" + json_text(kEndpoint) + ",\"bucket\":" + json_text(kBucket) +
             ",\"object\":" + json_text(c.object) + ",\"method\":" + json_text(c.method) +
             ",\"uploadId\":" + json_text(upload_id ? *upload_id : "") +
             ",\"partNumber\":3,\"headers\":{" + headers + "}}";
    first = false;
  }
  for (const UrlCase& c : urls) {
    Pool pool;
    RequestOptions options(pool);
    Config config;
    config.endpoint = c.endpoint;
    config.is_cname = c.is_cname;
    config.access_key_id = kKeyId;
    config.access_key_secret = kSecret;
    options.config = &config;
    HttpRequest req;
    ASSERT_TRUE(get_object_uri(options, kBucket, c.object, req).ok());
    Result<const char*> url = gen_signed_url(options, std::to_string(c.expires), req);
    ASSERT_TRUE(url.ok()) << url.error().message;
    // Copies the text into a string, so the result does not depend on the pool, which ends with
    // this pass of the loop.
    ours[c.id] = url.value();
    input +=
        ",{\"id\":" + json_text(c.id) + ",\"kind\":\"url\",\"endpoint\":" + json_text(c.endpoint) +
        ",\"cname\":" + (c.is_cname ? "true" : "false") + ",\"bucket\":" + json_text(kBucket) +
        ",\"object\":" + json_text(c.object) + ",\"expires\":" + std::to_string(c.expires) + "}";
  }
  input += "]}";

  std::filesystem::path input_file =
      std::filesystem::temp_directory_path() /
      ("objstore-crosscheck-" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the script opens it.
  std::ofstream(input_file) << input;
  std::string output;
  bool ran = testing_objstore::run_crosscheck(input_file, output, why);
  // Removed before the result is checked, because a failed ASSERT returns at once and would leave
  // the file behind.
  std::filesystem::remove(input_file);
  ASSERT_TRUE(ran) << why;

  std::map<std::string, std::string> theirs;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // A result line is the id, a tab and the value; lines without a tab are passed over.
    size_t tab = line.find('\t');
    if (tab != std::string::npos)
      theirs[line.substr(0, tab)] = line.substr(tab + 1);
  }
  // Catches cases the script gave no answer for and prints its whole output, which shows more than
  // a comparison with an empty text would.
  ASSERT_EQ(theirs.size(), ours.size()) << output;
  for (const RequestCase& c : requests) {
    SCOPED_TRACE(c.id);
    // Signatures must agree character for character, unlike the addresses below, which are
    // compared in decoded form.
    EXPECT_EQ(ours[c.id], theirs[c.id]);
  }
  for (const UrlCase& c : urls) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(decode_url(ours[c.id]), decode_url(theirs[c.id])) << ours[c.id] << "\n"
                                                                << theirs[c.id];
    // Checked against the case itself as well, so a wrong time is noticed even if both sides were
    // to write the same one.
    EXPECT_EQ(decode_url(ours[c.id]).query["Expires"], std::to_string(c.expires));
  }
}

}  // namespace
}  // namespace platform::objstore

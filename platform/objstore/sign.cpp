/*
 * Turns a request into the text to be signed and puts the signature either into a header or into
 * an address. Both ways go through string_to_sign(), which joins the method, two headers, a date
 * line, the x-oss- headers and the resource, and then through signature(). sign_request() writes
 * its result into the request's headers, while gen_signed_url() adds to its query and returns a
 * text from the options' pool. In both, the security token has to enter the request before the
 * text is built, because it is part of what is signed.
 */
#include "platform/objstore/sign.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/objstore/address.h"
#include "platform/text/base64.h"
#include "platform/text/trim.h"

namespace platform::objstore {
namespace {

// The query names that the store signs as part of the resource, sorted.
constexpr std::string_view kSubResources[] = {
    "acl",
    "append",
    "bucketInfo",
    "callback",
    "callback-var",
    "cname",
    "comp",
    "cors",
    "delete",
    "encryption",
    "endTime",
    "img",
    "lifecycle",
    "live",
    "location",
    "logging",
    "objectMeta",
    "partNumber",
    "policy",
    "position",
    "qos",
    "referer",
    "replication",
    "replicationLocation",
    "replicationProgress",
    "response-cache-control",
    "response-content-disposition",
    "response-content-encoding",
    "response-content-language",
    "response-content-type",
    "response-expires",
    "restore",
    "security-token",
    "startTime",
    "stat",
    "status",
    "style",
    "styleName",
    "symlink",
    "tagging",
    "udf",
    "uploadId",
    "uploads",
    "versionId",
    "versioning",
    "versions",
    "website",
    "x-oss-process",
};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A missing header gives an empty text, so its line in the string to sign stays in place, only
// blank.
std::string header_or_empty(const Table& headers, std::string_view name) {
  const std::string* value = headers.get(name);
  return value ? *value : std::string();
}

bool is_signed_decimal(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars skips no leading space and stops at the first foreign character, so the end check
  // rejects "12a" and "1.5". A number beyond 64 bits sets ec. "-1" passes.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool is_sub_resource(std::string_view name) {
  // The binary search needs the table in byte order, where capitals come before small letters:
  // "uploadId" stands before "uploads" because 'I' < 's'. A name added out of order could be
  // missed and would then travel unsigned.
  return std::binary_search(std::begin(kSubResources), std::end(kSubResources), name);
}

std::string canonicalized_resource(const HttpRequest& req) {
  std::vector<std::pair<std::string, std::string>> signed_query;
  for (const auto& entry : req.query) {
    if (is_sub_resource(entry.first))
      signed_query.push_back(entry);
  }
  // Pairs compare by name first, so the order of sending has no effect on the signature; equal
  // names fall back to their values.
  std::sort(signed_query.begin(), signed_query.end());
  std::string out = "/" + req.resource;
  char separator = '?';
  for (const auto& [name, value] : signed_query) {
    out.push_back(separator);
    separator = '&';
    out += name;
    // An empty value drops the '=' as well: "uploads" gives "?uploads", not "?uploads=".
    if (!value.empty())
      out += "=" + value;
  }
  return out;
}

std::string canonicalized_oss_headers(const Table& headers) {
  std::vector<std::pair<std::string, std::string>> oss;
  for (const auto& [name, value] : headers.entries()) {
    // Lowering comes before both the prefix test and the sort. Otherwise "X-OSS-Meta-A" would fail
    // the test, and capitals would sort ahead of small letters.
    std::string lower = lower_ascii(name);
    if (lower.starts_with("x-oss-"))
      oss.emplace_back(std::move(lower), std::string(text::trim(value)));
  }
  std::sort(oss.begin(), oss.end());
  std::string out;
  for (const auto& [name, value] : oss)
    out += name + ":" + value + "\n";
  return out;
}

std::string string_to_sign(const HttpRequest& req, std::string_view date_line) {
  std::string out = req.method + "\n";
  out += header_or_empty(req.headers, "Content-MD5") + "\n";
  out += header_or_empty(req.headers, "Content-Type") + "\n";
  // The caller's date line is used, not the Date header of the request, which is what lets an
  // expiry take this place.
  out += std::string(date_line) + "\n";
  out += canonicalized_oss_headers(req.headers);
  out += canonicalized_resource(req);
  return out;
}

std::string signature(std::string_view secret, std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &digest_length);
  // The digest is raw bytes that may include zeros, so its length is passed along: 20 bytes for
  // SHA-1, which become 28 characters of base64.
  return text::base64_encode(
      std::string_view(reinterpret_cast<const char*>(digest), digest_length));
}

std::string gmt_date(std::time_t when) {
  // Fixed English names keep the date independent of the process locale. tm_wday counts from
  // Sunday and tm_mon from January, both starting at 0, so they index these tables directly.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}

void sign_request(const Config& config, std::string_view date, HttpRequest& req) {
  // The same `date` goes into the header and into the signed text; the two must agree for the
  // signature to match.
  req.headers.set("Date", date);
  if (!config.sts_token.empty())
    req.headers.set("x-oss-security-token", config.sts_token);
  std::string text = string_to_sign(req, date);
  // Authorization is no x-oss- header and so not part of the signed text. Signing again replaces
  // it.
  req.headers.set("Authorization", "OSS " + std::string(config.access_key_id) + ":" +
                                       signature(config.access_key_secret, text));
}

Result<const char*> gen_signed_url(const RequestOptions& options, std::string_view expires,
                                   HttpRequest& req) {
  const Config* config = options.config;
  // All the checks come before the first change to the query, so a failed call leaves `req` as it
  // was.
  if (config == nullptr || config->access_key_id.empty() || config->access_key_secret.empty())
    return Error{kErrorCannotSign, "no access key to sign with"};
  if (!is_signed_decimal(expires))
    return Error{kErrorCannotSign,
                 "expiry \"" + std::string(expires) + "\" is not a decimal number"};
  if (req.host.empty())
    return Error{kErrorCannotSign, "the request has no address"};
  if (!config->sts_token.empty())
    req.query.emplace_back("security-token", std::string(config->sts_token));
  std::string text = string_to_sign(req, expires);
  // These three names are not in kSubResources, so they stay out of the signed resource. The
  // signature covers the key id not at all, and the expiry through the date line.
  req.query.emplace_back("OSSAccessKeyId", std::string(config->access_key_id));
  req.query.emplace_back("Expires", std::string(expires));
  req.query.emplace_back("Signature", signature(config->access_key_secret, text));
  return options.pool->strdup(request_url(req));
}

}  // namespace platform::objstore

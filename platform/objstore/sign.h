// Version 1 request signatures and signed addresses of the object store.
//
// A request carries "Authorization: OSS <key id>:<signature>", where the signature is
// base64(HMAC-SHA1(secret, string to sign)) and the string to sign is
//   VERB "\n" Content-MD5 "\n" Content-Type "\n" Date "\n"
//   CanonicalizedOSSHeaders CanonicalizedResource
// (the x-oss- headers in lower case, sorted, "name:value\n" each; the resource
// "/bucket/object" with the sub-resources of the query, sorted). A signed address puts
// the expiry in place of the date and carries key id, expiry and signature as the query
// parameters OSSAccessKeyId, Expires and Signature. Thread: any.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/objstore/options.h"
#include "platform/result.h"

namespace platform::objstore {

// True for the query names that belong to the signed resource ("uploads", "uploadId",
// "partNumber", "security-token", "response-content-type" ...). Others ("max-parts",
// "part-number-marker") travel unsigned.
bool is_sub_resource(std::string_view name);

// "/" + resource, then the sub-resources of `query` sorted by name: "?uploadId=7&partNumber=2"
// becomes "/b/o?partNumber=2&uploadId=7"; a sub-resource with an empty value stands alone.
std::string canonicalized_resource(const HttpRequest& req);

// The x-oss- headers of `headers`: names in lower case, values trimmed, sorted by name,
// "name:value\n" each.
std::string canonicalized_oss_headers(const Table& headers);

// The string to sign of `req`, with `date_line` (the Date header, or the expiry of a
// signed address) on the fourth line.
std::string string_to_sign(const HttpRequest& req, std::string_view date_line);

// base64(HMAC-SHA1(secret, text)).
std::string signature(std::string_view secret, std::string_view text);

// An HTTP date in the form the store signs: "Tue, 15 Dec 2026 21:59:32 GMT".
std::string gmt_date(std::time_t when);

// Signs `req` for sending: sets Date (to `date`), the security token when the
// configuration has one, and Authorization.
void sign_request(const Config& config, std::string_view date, HttpRequest& req);

// Error code of a signed address that cannot be made (no key, bad expiry).
enum SignError : int {
  kErrorCannotSign = 2,
};
constexpr ErrorDomain error_domain_of(SignError) {
  return ErrorDomain::kObjectStore;
}

// The signed address of `req` (filled by get_object_uri) valid until `expires`, a plain
// signed 64-bit decimal of seconds since 1970-01-01 UTC. The text lives in the options'
// pool. Fails when the configuration has no key pair or `expires` is not such a number.
[[nodiscard]] Result<const char*> gen_signed_url(const RequestOptions& options,
                                                 std::string_view expires, HttpRequest& req);

}  // namespace platform::objstore

// The records of an object-storage run: configuration, HTTP controller, request
// options, header tables, HTTP requests and statuses, each made in a Pool.
//
// Texts in Config are referred to, not copied: they must stay valid as long as the
// options are used. Thread: the thread that owns the pool.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/stall_limit.h"
#include "platform/objstore/pool.h"

namespace platform::objstore {

// Time-outs of every request. A connection must be made within this time; the name
// lookup counts towards it.
inline constexpr long kConnectTimeoutMs = 10'000;
// A request during which no byte moves, sent or received, for this long fails: a stalled
// peer never holds the caller for longer than the stall limit of every transfer.
inline constexpr long kStallLimitMs = net::kStallLimitMs.count();
// A short request (a multipart start, a part listing, a completion) may take no longer
// than this in all. A part carries a file's bytes and has no such limit: however long a
// slow link takes, it ends only at a stall (or when its caller stops between parts).
inline constexpr long kRequestTimeoutMs = 300'000;

// Where the store is and who signs: endpoint "host[:port]" with an optional "http://"
// or "https://" in front (none means http), the access key pair, an optional security
// token, and the CNAME flag (the endpoint is the bucket's own domain).
struct Config {
  std::string_view endpoint;
  std::string_view access_key_id;
  std::string_view access_key_secret;
  std::string_view sts_token;
  int is_cname = 0;
};

// The HTTP controller: the limits that every request made through the options obeys.
// Tests shorten them; callers keep the defaults.
struct HttpController {
  long connect_timeout_ms = kConnectTimeoutMs;
  long stall_limit_ms = kStallLimitMs;
  long request_timeout_ms = kRequestTimeoutMs;  // short requests only
};

// What every request needs: the pool it makes its records in, the configuration and
// the controller. The pool must outlive the options.
struct RequestOptions {
  explicit RequestOptions(Pool& owner) : pool(&owner) {}
  Pool* pool;
  Config* config = nullptr;
  HttpController* ctl = nullptr;
};

// Header table: names compare without regard to case; set() replaces a header of the
// same name, so a table never holds a name twice.
class Table {
 public:
  void reserve(size_t count) { entries_.reserve(count); }
  void set(std::string_view name, std::string_view value);
  // The value of `name`, or none.
  const std::string* get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// One HTTP request to the store. get_object_uri() fills the address; the signing
// functions read method, headers, sub-resources and resource.
struct HttpRequest {
  std::string method = "GET";
  std::string proto;  // "http://" or "https://"
  std::string host;   // "bucket.endpoint[:port]", or the endpoint for path style and CNAME
  std::string uri;    // the path without its leading '/', not encoded: "object" or "bucket/object"
  std::string resource;  // "bucket/object": what the signature covers, whatever the addressing
  Table headers;
  std::vector<std::pair<std::string, std::string>> query;  // in order of sending, not encoded
};

// The outcome of a request: the HTTP status (2xx is success) or one of the negative
// codes of errors.h; the service's error code, message and request id from its XML
// error body. The message may be missing (no body, or a body without a message).
struct Status {
  int code = 0;
  std::string error_code;
  std::optional<std::string> error_msg;
  std::string req_id;

  bool is_ok() const { return code / 100 == 2; }
  // The message, or "" when there is none: what callers put into their texts.
  std::string_view message() const {
    return error_msg ? std::string_view(*error_msg) : std::string_view();
  }
};

// The SDK's record constructors: each record lives in `pool`.
RequestOptions* request_options_create(Pool& pool);
// A cleared configuration (every text empty, CNAME 0).
Config* config_create(Pool& pool);
// A controller with the default time-outs.
HttpController* http_controller_create(Pool& pool);
// An empty table with room for `expected_count` headers.
Table* table_make(Pool& pool, int expected_count);
HttpRequest* http_request_create(Pool& pool);

}  // namespace platform::objstore

// One signed HTTP exchange with the store, on libcurl, within the controller's
// time-outs. Used by the request functions of multipart.h. Thread: the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/objstore/options.h"

namespace platform::objstore {

// The largest reply body kept; a part listing of 1000 parts is about 200 KB.
inline constexpr size_t kMaxReplyBodyBytes = 8 * 1024 * 1024;

// What a request sends: nothing, bytes in memory, or the range [file_pos, file_last)
// of a file.
struct RequestBody {
  std::string_view memory;
  std::string file;
  std::int64_t file_pos = 0;
  std::int64_t file_last = 0;
};

struct HttpResponse {
  int status = 0;
  Table headers;
  std::string body;
};

// Signs `req` with the current date and sends it. A reply with a 2xx status gives that
// status; another reply gives its status with the service's error code, message and
// request id read from its XML error body; no reply gives a negative code of errors.h.
Status send_request(const RequestOptions& options, HttpRequest& req, const RequestBody& body,
                    HttpResponse& response);

}  // namespace platform::objstore

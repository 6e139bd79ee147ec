/*
 * Carries out one signed exchange: send_request signs the request, copies its headers into a
 * libcurl list, runs one blocking transfer and turns the outcome into a Status. The callbacks work
 * on structs that live on its stack: read_body draws from BodyReader, write_header and write_body
 * fill the caller's HttpResponse, and watch_progress measures idle time. A callback ends the
 * transfer through its return value and leaves a flag behind. Those flags are examined before
 * libcurl's own result, which would only tell that a callback gave up.
 */
#include "platform/objstore/transport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/fs/regular_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/net/curl_setup.h"
#include "platform/objstore/address.h"
#include "platform/objstore/errors.h"
#include "platform/objstore/http_io.h"
#include "platform/objstore/sign.h"
#include "platform/objstore/xml.h"
#include "platform/text/trim.h"

namespace platform::objstore {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The bytes of one request body as libcurl reads them.
struct BodyReader {
  std::string_view memory;
  int fd = -1;
  std::int64_t position = 0;
  std::int64_t remaining = 0;
  bool read_failed = false;
};

// Gives libcurl the next piece of the body and advances the reader. With 70,000 bytes in memory
// and a 65,536-byte buffer, the calls return 65,536, then 4,464, then 0, which marks the end.
size_t read_body(char* buffer, size_t size, size_t count, void* user) {
  auto* reader = static_cast<BodyReader*>(user);
  size_t want = size * count;
  if (static_cast<std::int64_t>(want) > reader->remaining)
    want = static_cast<size_t>(reader->remaining);
  if (want == 0)
    return 0;
  if (reader->fd < 0) {
    reader->memory.copy(buffer, want, static_cast<size_t>(reader->position));
  } else {
    // pread takes its offset from the reader and may return less than asked; only the bytes it got
    // are counted below.
    ssize_t got = ::pread(reader->fd, buffer, want, reader->position);
    if (got <= 0) {
      // The file became shorter than its range: never send a short part as if whole.
      reader->read_failed = true;
      return CURL_READFUNC_ABORT;
    }
    want = static_cast<size_t>(got);
  }
  reader->position += static_cast<std::int64_t>(want);
  reader->remaining -= static_cast<std::int64_t>(want);
  return want;
}

// The stall limit of one request: the time since a byte last moved either way.
struct StallWatch {
  std::chrono::milliseconds limit;
  // Runs from construction, so resolving and connecting count as idle time until the first byte
  // moves.
  std::chrono::steady_clock::time_point last_moved = std::chrono::steady_clock::now();
  curl_off_t sent = 0;
  curl_off_t received = 0;
  bool stalled = false;
};

// libcurl calls this during the transfer, also while nothing moves. A change in either counter
// restarts the clock. With a limit of 5,000 ms and the last movement seen at second 2, a call at
// 6.9 s lets the transfer go on and one at 7 s ends it.
int watch_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* watch = static_cast<StallWatch*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (sent != watch->sent || received != watch->received) {
    watch->sent = sent;
    watch->received = received;
    watch->last_moved = now;
    return 0;
  }
  if (now - watch->last_moved < watch->limit)
    return 0;
  watch->stalled = true;
  return 1;  // ends the transfer
}

struct ReplyWriter {
  HttpResponse* response;
  bool too_large = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* writer = static_cast<ReplyWriter*>(user);
  size_t bytes = size * count;
  // Tested before appending, so the body never grows past the limit; a body of exactly the limit
  // is kept. Returning 0 for a piece that has bytes makes libcurl stop with a write error.
  if (writer->response->body.size() + bytes > kMaxReplyBodyBytes) {
    writer->too_large = true;
    return 0;
  }
  writer->response->body.append(data, bytes);
  return bytes;
}

// libcurl passes one complete header line per call, including the status line and the blank line
// that ends the headers. Each path returns the full size, as a smaller number would abort the
// transfer.
size_t write_header(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<HttpResponse*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after "100 Continue" or a redirect): drop the earlier headers.
    response->headers = Table();
    return size * count;
  }
  // Splitting at the first colon keeps later ones in the value, as in a time of day. The closing
  // blank line has none and is passed over.
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    // Blanks before the value; after it, blanks and the line's CR LF.
    std::string_view value = text::trim_end(text::trim_start(line.substr(colon + 1)), "\r\n ");
    response->headers.set(name, value);
  }
  return size * count;
}

Status layer_failure(int code, const char* error_code, std::string message) {
  Status status;
  status.code = code;
  status.error_code = error_code;
  status.error_msg = std::move(message);
  return status;
}

bool has_control_bytes(std::string_view text) {
  for (char c : text) {
    // Without the cast, a platform with signed char would see the bytes of UTF-8 text as negative
    // and refuse them.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
      return true;
  }
  return false;
}

// Sorts libcurl's errors into lost or refused connections, time-outs and the rest. Aborts by the
// callbacks do not get here, because send_request looks at their flags first.
int code_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
      return kStatusConnectionFailed;
    case CURLE_OPERATION_TIMEDOUT:
      return kStatusRequestTimeout;
    default:
      return kStatusInternalError;
  }
}

// The status of a reply that is not a success: the service's XML error, when it sent one.
Status reply_status(const HttpResponse& response) {
  Status status;
  status.code = response.status;
  // The header's id is the fallback: a RequestId in the XML body replaces it below unless that is
  // empty.
  if (const std::string* id = response.headers.get("x-oss-request-id"))
    status.req_id = *id;
  std::optional<XmlDocument> document = XmlDocument::parse(response.body);
  // An empty body, as after HEAD, or one that is not an Error document leaves just the HTTP status
  // and the header's id.
  if (!document || document->root_name() != "Error")
    return status;
  status.error_code = document->text("Code").value_or("");
  status.error_msg = document->text("Message");
  if (std::optional<std::string> id = document->text("RequestId"); id && !id->empty())
    status.req_id = *id;
  return status;
}

void log_request(const HttpRequest& req, const Status& status) {
  LogLevel wanted = status.is_ok() ? LogLevel::kDebug : LogLevel::kWarn;
  // A line is written when the current level's number is at least that of the message.
  if (static_cast<int>(log_level()) < static_cast<int>(wanted))
    return;
  // Method, host and path only: the query and the headers carry signatures.
  std::fprintf(stderr, "objstore: %s %s/%s -> %d %s\n", req.method.c_str(), req.host.c_str(),
               req.uri.c_str(), status.code, status.error_code.c_str());
}

}  // namespace

Status send_request(const RequestOptions& options, HttpRequest& req, const RequestBody& body,
                    HttpResponse& response) {
  // Clears what an earlier exchange left, since write_body appends.
  response = HttpResponse();
  if (!http_io_initialized())
    return layer_failure(kStatusNotInitialized, kErrorCodeNotInitialized,
                         "the HTTP layer has not been started");
  if (options.config == nullptr || options.ctl == nullptr)
    return layer_failure(kStatusInvalidArgument, kErrorCodeInvalidArgument,
                         "request options are not set up");

  BodyReader reader;
  fs::UniqueFd file;
  if (!body.file.empty()) {
    // Only a regular file: a FIFO under the copy's name would hold the upload for good.
    file.reset(fs::open_regular_file(body.file, O_RDONLY));
    if (!file.valid())
      return layer_failure(kStatusOpenFileError, kErrorCodeOpenFile, "cannot open " + body.file);
    // `file` keeps ownership of the descriptor and outlives the transfer; the reader only borrows
    // it.
    reader.fd = file.get();
    reader.position = body.file_pos;
    // file_last is exclusive: a range from 100 to 250 sends 150 bytes.
    reader.remaining = body.file_last - body.file_pos;
  } else {
    reader.memory = body.memory;
    reader.remaining = static_cast<std::int64_t>(body.memory.size());
  }
  // Kept apart because read_body counts `remaining` down, while libcurl must be told the full
  // length.
  const std::int64_t body_size = reader.remaining;

  // Signing precedes both loops over the headers, so that the check and the list sent cover the
  // headers as they stand after it.
  sign_request(*options.config, gmt_date(std::time(nullptr)), req);
  for (const auto& [name, value] : req.headers.entries()) {
    // A key id or token from outside must not be able to add header lines of its own.
    if (has_control_bytes(name) || has_control_bytes(value))
      return layer_failure(kStatusInvalidArgument, kErrorCodeInvalidArgument,
                           "control characters in the header " + name);
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl)
    return layer_failure(kStatusInternalError, kErrorCodeHttpIo, "cannot create an HTTP handle");
  curl_slist* raw_headers = nullptr;
  for (const auto& [name, value] : req.headers.entries())
    raw_headers = curl_slist_append(raw_headers, (name + ": " + value).c_str());
  // libcurl would add headers of its own that the signature does not cover.
  if (req.headers.get("Content-Type") == nullptr)
    raw_headers = curl_slist_append(raw_headers, "Content-Type:");
  // A name with nothing after the colon makes libcurl leave that header out.
  raw_headers = curl_slist_append(raw_headers, "Expect:");
  // libcurl keeps only a pointer to this list, so it must live until the transfer has ended. The
  // same holds for error_text, writer, stall and reader.
  std::unique_ptr<curl_slist, SlistDeleter> headers(raw_headers);

  std::string url = request_url(req);
  std::string user_agent = http_io_user_agent();
  char error_text[CURL_ERROR_SIZE] = {};
  ReplyWriter writer{&response};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  net::apply_curl_setup(
      handle, net::CurlSetup{std::chrono::milliseconds(options.ctl->connect_timeout_ms), {}});
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  if (!user_agent.empty())
    curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
  // A part, whose body comes from a file, is a streamed transfer: only a stall ends it.
  if (body.file.empty())
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.ctl->request_timeout_ms);
  StallWatch stall{std::chrono::milliseconds(options.ctl->stall_limit_ms)};
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, watch_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stall);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &writer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, write_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_body);
  curl_easy_setopt(handle, CURLOPT_READDATA, &reader);
  // PUT and POST take their body from read_body and announce its length. HEAD must set NOBODY, or
  // libcurl would wait for a body that does not come. GET is the default, and another method, such
  // as DELETE, changes only the method word of a GET.
  if (req.method == "PUT") {
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body_size));
  } else if (req.method == "POST") {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_size));
  } else if (req.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (req.method != "GET") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  CURLcode code = curl_easy_perform(handle);
  Status status;
  // The most specific cause comes first: after a callback's abort `code` is an error too, and
  // testing it earlier would hide the reason.
  if (reader.read_failed) {
    status = layer_failure(kStatusOpenFileError, kErrorCodeOpenFile, "cannot read " + body.file);
  } else if (writer.too_large) {
    status = layer_failure(kStatusBadReply, kErrorCodeBadReply, "the reply is too large");
  } else if (stall.stalled) {
    status = layer_failure(kStatusRequestTimeout, kErrorCodeHttpIo,
                           "no data moved within " + std::to_string(stall.limit.count()) + " ms");
  } else if (code != CURLE_OK) {
    status = layer_failure(code_of(code), kErrorCodeHttpIo,
                           error_text[0] ? error_text : curl_easy_strerror(code));
  } else {
    long http_status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &http_status);
    response.status = static_cast<int>(http_status);
    // Integer division keeps the hundreds: 204 gives 2 and counts as success, 304 gives 3 and goes
    // to reply_status.
    if (response.status / 100 == 2) {
      status.code = response.status;
      if (const std::string* id = response.headers.get("x-oss-request-id"))
        status.req_id = *id;
    } else {
      status = reply_status(response);
    }
  }
  log_request(req, status);
  return status;
}

}  // namespace platform::objstore

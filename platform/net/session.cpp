/*
 * Runs an HTTP request on the calling thread by driving one libcurl easy handle through a multi
 * handle of its own. Session::open starts a Transfer, which drives curl until the final reply's
 * headers are in; Response then pulls the body through read_buffered, on which read and read_all
 * are built. curl's callbacks fill the header block and the body buffer, while step decides when
 * to wait, time out or stop. done_ and result_ record how a transfer ended, and failure turns that
 * state into an Error. The process-wide default options sit under a mutex.
 */
#include "platform/net/session.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/mutex.h"
#include "platform/net/curl_setup.h"
#include "platform/net/url.h"
#include "platform/text/case.h"
#include "platform/text/trim.h"

namespace platform::net {
namespace {

// The block size in which read_all collects a body.
constexpr size_t kReadAllBlockBytes = 16 * 1024;
// Body bytes kept ahead of the reader before the buffer is compacted.
constexpr size_t kCompactThresholdBytes = 64 * 1024;
// What a streamed transfer takes from its socket at a time: its reader asks for small
// blocks, which are handed out of the buffer, so one receive serves hundreds of them.
constexpr long kStreamedReceiveBytes = 256 * 1024;
// Body bytes held for the reader beyond which the transfer pauses until they are read: one
// drive of curl takes in all the socket holds, many receives over a fast link.
constexpr size_t kHeldAheadBytes = 1024 * 1024;

using Clock = std::chrono::steady_clock;

struct Defaults {
  platform::Mutex mutex;
  SessionOptions options ATELION_GUARDED_BY(mutex);
};

Defaults& defaults() {
  static Defaults instance;
  return instance;
}

// call_once makes concurrent first requests wait until the global set-up has finished, so none
// creates a handle before it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A code without a case becomes the internal error, told apart only by its message. The code of a
// stopped request needs no case, because failure answers a stop before it calls this.
int net_error_code(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return kErrorInternetTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
      return kErrorInternetNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kErrorInternetCannotConnect;
    case CURLE_URL_MALFORMAT:
      return kErrorInternetInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kErrorInternetUnrecognizedScheme;
    case CURLE_PEER_FAILED_VERIFICATION:
      return kErrorInternetInvalidCa;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
      return kErrorInternetSecurityChannelError;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
      return kErrorHttpInvalidServerResponse;
    case CURLE_PARTIAL_FILE:
      return kErrorInternetConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return kErrorInternetConnectionReset;
    case CURLE_TOO_MANY_REDIRECTS:
      return kErrorHttpRedirectFailed;
    default:
      return kErrorInternetInternalError;
  }
}

// The redirects whose header blocks on_header passes over; another 3xx, such as 304, is taken as
// the reply itself.
bool is_followed_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header line's blanks, its CR LF among them.
std::string trim_header(std::string_view text) {
  return std::string(text::trim(text, " \t\r\n"));
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
    return text::equals_ignore_case(header.first, name);
  });
}

}  // namespace

// The copy is made under the lock, so a later change of the defaults does not touch options
// already handed out.
SessionOptions default_session_options() {
  Defaults& d = defaults();
  platform::MutexLock lock(d.mutex);
  return d.options;
}

void set_default_session_options(const SessionOptions& options) {
  Defaults& d = defaults();
  platform::MutexLock lock(d.mutex);
  d.options = options;
}

SessionOptions streamed_session_options() {
  SessionOptions options = default_session_options();
  options.request_timeout.reset();
  return options;
}

// One request in flight: an easy handle driven by its own multi handle on the calling
// thread, so that reads can return between blocks.
class Response::Transfer {
 public:
  // The whole-request clock starts here, so connecting and redirects count against it. Without a
  // limit, time_point::max() loses the std::min in step and the stall deadline alone decides.
  Transfer(const SessionOptions& options, const Request& request)
      : stop_(options.stop),
        keep_waiting_(options.keep_waiting),
        receive_timeout_(options.receive_timeout),
        request_timeout_(options.request_timeout.value_or(std::chrono::milliseconds(0))),
        follow_(request.follow_redirects),
        request_deadline_(options.request_timeout ? Clock::now() + *options.request_timeout
                                                  : Clock::time_point::max()) {}

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // The easy handle leaves the multi handle before either is cleaned up, and the header list goes
  // last because the easy handle refers to it. The null checks cover a start that failed part way.
  ~Transfer() {
    if (multi_ && easy_)
      curl_multi_remove_handle(multi_, easy_);
    if (easy_)
      curl_easy_cleanup(easy_);
    if (multi_)
      curl_multi_cleanup(multi_);
    if (header_list_)
      curl_slist_free_all(header_list_);
  }

  // Body bytes that arrive along with the headers wait in buffer_ for the first read. A transfer
  // that fails after its headers still succeeds here, and the reads report the failure.
  Result<void> start(const SessionOptions& options, const Request& request) {
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!easy_ || !multi_)
      return Error{kErrorInternetInternalError, "cannot create an HTTP request"};
    url_ = wire_url(request.url);
    // failure looks at the first byte to learn whether curl left a message, and the array has no
    // initialiser.
    errors_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errors_);
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    apply_curl_setup(easy_, CurlSetup{options.connect_timeout, options.extra_ca_file});
    curl_easy_setopt(
        easy_, CURLOPT_HTTP_VERSION,
        request.version == HttpVersion::kHttp10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    // A missing request time-out is what marks a transfer as streamed.
    if (!options.request_timeout)
      curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kStreamedReceiveBytes);
    if (!options.agent.empty())
      curl_easy_setopt(easy_, CURLOPT_USERAGENT, options.agent.c_str());

    if (request.method == "GET" && !request.body) {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else if (request.method != "POST") {
      // This only replaces the word on the request line: a GET with a body takes the POST handling
      // below and is still sent as GET.
      curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once;
      // otherwise curl would stop at the first zero byte.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, request.body->data());
    }
    // Only the caller's headers: curl's own Accept, Expect and form Content-Type go.
    append_header("Accept:");
    // A name with nothing after its colon tells curl to leave its own header out.
    append_header("Expect:");
    if (request.body && !has_header(request.headers, "Content-Type"))
      append_header("Content-Type:");
    for (const auto& [name, value] : request.headers)
      append_header(name + ": " + value);
    // curl does not copy the list, so it is a member that lives as long as the handle.
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);

    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::on_connected);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // curl calls on_progress only when this is switched off.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
      return Error{kErrorInternetInternalError, "cannot start an HTTP request"};

    // curl bounds the connection itself; the watchdog covers the wait after it.
    deadline_ = Clock::now() + options.connect_timeout + receive_timeout_;
    // With 60 s to connect and, say, 30 s to receive, the first deadline is 90 s away;
    // on_connected then moves it to 30 s from the moment of connection.
    while (!headers_done_ && !done_)
      step([this] { return headers_done_; });
    // done_ would be the wrong test, as a short reply can finish in the same step that brings its
    // headers.
    if (!headers_done_)
      return failure();
    return Success{};
  }

  int status() const { return status_; }
  const HeaderList& headers() const { return headers_; }

  std::string effective_url() const {
    char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    return url ? url : "";
  }

  // Copies out of read_buffered's view, so the bytes outlast the next call. A size of zero gives 0
  // without touching the transfer, which then says nothing about the end of the body.
  Result<size_t> read(char* out, size_t size) {
    if (size == 0)
      return size_t{0};
    Result<std::string_view> held = read_buffered(size);
    if (!held.ok())
      return held.error();
    if (!held.value().empty())
      std::memcpy(out, held.value().data(), held.value().size());
    return held.value().size();
  }

  // Drives curl only when the buffer is empty. With 300 bytes held and a size of 100, three calls
  // give views at 0, 100 and 200, and the fourth clears the buffer and waits for more. An error
  // from curl shows after the bytes received before it; a stop or the request deadline cuts them
  // off.
  Result<std::string_view> read_buffered(size_t size) {
    if (size == 0)
      return std::string_view();
    // What the last view showed is no longer needed.
    if (consumed_ == buffer_.size()) {
      buffer_.clear();
      consumed_ = 0;
    }
    // Once the whole body is in, neither the stop flag nor the clock can fail the reads of what is
    // left.
    const bool complete = done_ && result_ == CURLE_OK;
    if (!complete && stop_requested()) {
      mark_stopped();
      return failure();
    }
    // A body still coming when the request's time is up fails, however steadily it came.
    // A streamed transfer has no such time, and its reads look at no clock while the
    // buffer holds data.
    if (!complete && request_deadline_ != Clock::time_point::max() &&
        Clock::now() >= request_deadline_) {
      done_ = true;
      timed_out_ = true;
      // Selects the text that names the whole-request limit; the code is the same as for a stall.
      request_timed_out_ = true;
      result_ = CURLE_OPERATION_TIMEDOUT;
      return failure();
    }
    // Resuming only at an empty buffer keeps small reads from switching the transfer on and off.
    if (available() == 0 && paused_) {
      // The chunk the pause kept comes back through on_body here.
      paused_ = false;
      // on_body can run inside this call and pause again, so paused_ is cleared before it, not
      // after.
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    if (available() == 0 && !done_) {
      // The wait gets a full receive time-out from now, since the time the caller spent between
      // reads is no stall of the server.
      deadline_ = Clock::now() + receive_timeout_;
      while (available() == 0 && !done_)
        step([this] { return available() > 0; });
    }
    size_t count = std::min(size, available());
    // Nothing available after the loop means the transfer is done, and result_ tells the end of
    // the body from a failure.
    if (count == 0) {
      if (result_ != CURLE_OK)
        return failure();
      return std::string_view();
    }
    const std::string_view held(buffer_.data() + consumed_, count);
    consumed_ += count;
    return held;
  }

 private:
  // consumed_ never exceeds the buffer's size, so the unsigned difference cannot wrap.
  size_t available() const { return buffer_.size() - consumed_; }

  void append_header(const std::string& line) {
    header_list_ = curl_slist_append(header_list_, line.c_str());
  }

  // request_timed_out_ is asked before timed_out_, because both are set when the whole-request
  // limit passes.
  Error failure() const {
    if (stopped_)
      return Error{kErrorInternetOperationCancelled, "the request to " + url_ + " was stopped"};
    std::string reason = request_timed_out_ ? "the request to " + url_ + " took longer than " +
                                                  std::to_string(request_timeout_.count()) + " ms"
                         : timed_out_ ? "no data from " + url_ + " within " +
                                            std::to_string(receive_timeout_.count()) + " ms"
                         : errors_[0] ? std::string(errors_)
                                      : std::string(curl_easy_strerror(result_));
    return Error{ErrorDomain::kWindows, net_error_code(result_), reason};
  }

  // Drives the transfer once, waiting for activity when nothing `ready` came.
  template <class Ready>
  void step(Ready ready) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    // A transfer that finished in this very step keeps its own result.
    if (!done_ && stop_requested()) {
      mark_stopped();
      return;
    }
    // Data that has just come is handed over before the deadline is looked at.
    if (done_ || ready())
      return;
    auto now = Clock::now();
    const Clock::time_point deadline = std::min(deadline_, request_deadline_);
    if (now >= deadline) {
      done_ = true;
      timed_out_ = true;
      request_timed_out_ = now >= request_deadline_;
      result_ = CURLE_OPERATION_TIMEDOUT;
      return;
    }
    auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                         kPollSliceMs);
    // With 0.4 ms left the cast gives 0, and the added 1 makes this a real wait instead of a spin;
    // with 5 s left the slice caps it at 201 ms.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()) + 1, nullptr);
    // Called outside curl's own functions, so it may run other requests, each on handles of its
    // own.
    if (keep_waiting_ && !keep_waiting_())
      mark_stopped();
  }

  bool stop_requested() const { return stop_ != nullptr && stop_->load(); }
  // done_ ends the waiting loops, and a result_ other than CURLE_OK makes the reads fail once the
  // buffer is empty.
  void mark_stopped() {
    done_ = true;
    stopped_ = true;
    result_ = CURLE_ABORTED_BY_CALLBACK;
  }

  // Moves the stall deadline only; request_deadline_ stays put, so a slow trickle cannot outlast
  // it.
  void note_activity() { deadline_ = Clock::now() + receive_timeout_; }

  static size_t on_body(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    // Tested before the chunk is added, so the buffer can pass the mark by one chunk: with 1048575
    // bytes held, 16384 more are still taken.
    if (self->available() >= kHeldAheadBytes) {
      // curl keeps this chunk and gives it again when read_buffered resumes the transfer.
      self->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self->consumed_ > kCompactThresholdBytes) {
      self->buffer_.erase(0, self->consumed_);
      self->consumed_ = 0;
    }
    self->buffer_.append(data, size * count);
    self->note_activity();
    // Any other count, the pause value apart, would make curl fail the transfer.
    return size * count;
  }

  // curl gives one header line at a time, for interim replies and redirects as well as the final
  // one. Lines gather in block_headers_ from a status line to the blank line, where the block is
  // published or passed over.
  static size_t on_header(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    std::string_view line(data, size * count);
    self->note_activity();
    if (line.substr(0, 5) == "HTTP/") {
      self->block_headers_.clear();
      self->block_status_ = 0;
      // In "HTTP/1.1 404 Not Found" the space is at 8, and the three characters from 9 give 404.
      size_t space = line.find(' ');
      if (space != std::string_view::npos)
        self->block_status_ = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (trim_header(line).empty()) {
      int status = self->block_status_;
      bool interim = status >= 100 && status < 200;
      bool redirected = self->follow_ && is_followed_redirect(status) &&
                        has_header(self->block_headers_, "Location");
      // A 302 with a Location and then a 200 publishes only the 200. When curl gives up on
      // redirects nothing is published, so start returns the failure.
      if (!interim && !redirected && !self->headers_done_) {
        self->status_ = status;
        self->headers_ = self->block_headers_;
        self->headers_done_ = true;
      }
    } else {
      // Only the first colon splits the line, so a value such as 12:30:00 stays whole; a line
      // without one is dropped.
      size_t colon = line.find(':');
      if (colon != std::string_view::npos)
        self->block_headers_.emplace_back(trim_header(line.substr(0, colon)),
                                          trim_header(line.substr(colon + 1)));
    }
    return size * count;
  }

  // Runs once the connection is ready and before the request is sent, so the receive time-out
  // counts from here.
  static int on_connected(void* self_pointer, char*, char*, int, int) {
    static_cast<Transfer*>(self_pointer)->note_activity();
    return CURL_PREREQFUNC_OK;
  }

  static int on_progress(void* self_pointer, curl_off_t, curl_off_t, curl_off_t,
                         curl_off_t uploaded) {
    auto* self = static_cast<Transfer*>(self_pointer);
    // curl also calls this when nothing moves, so only a changed upload count is activity;
    // received bytes are noted by on_header and on_body.
    if (uploaded != self->uploaded_) {
      self->uploaded_ = uploaded;
      self->note_activity();
    }
    return 0;
  }

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::string url_;
  char errors_[CURL_ERROR_SIZE];
  // Borrowed from the options and possibly null.
  const std::atomic<bool>* stop_;
  std::function<bool()> keep_waiting_;
  std::chrono::milliseconds receive_timeout_;
  std::chrono::milliseconds request_timeout_;
  bool follow_;
  Clock::time_point deadline_;          // of the wait for the next data
  Clock::time_point request_deadline_;  // of the whole request; max() when it has none

  HeaderList block_headers_;  // the header block being received
  int block_status_ = 0;
  HeaderList headers_;  // the final reply's headers
  int status_ = 0;
  bool headers_done_ = false;

  std::string buffer_;  // body bytes received and not yet read, from consumed_ on
  size_t consumed_ = 0;
  bool paused_ = false;  // by on_body, with kHeldAheadBytes held
  curl_off_t uploaded_ = 0;
  bool done_ = false;
  bool timed_out_ = false;
  bool request_timed_out_ = false;
  bool stopped_ = false;
  // Also CURLE_OK while the transfer runs, so it means success only together with done_.
  CURLcode result_ = CURLE_OK;
};

Result<Response> Session::open(const Request& request) const {
  global_init();
  // On the heap, so that the address curl holds for its callbacks stays the same when the Response
  // is moved.
  auto transfer = std::make_unique<Response::Transfer>(options_, request);
  auto started = transfer->start(options_, request);
  if (!started.ok())
    return started.error();
  return Response(std::move(transfer));
}

Result<Response> Session::open_url(const std::string& url) const {
  Request request;
  request.url = url;
  return open(request);
}

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
// Defaulted here because unique_ptr needs the complete Transfer to destroy it.
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

// This and the other methods need a Response that has not been moved from, as that one holds no
// Transfer.
int Response::status() const {
  return transfer_->status();
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [key, value] : transfer_->headers()) {
    if (text::equals_ignore_case(key, name))
      return value;
  }
  return std::nullopt;
}

const HeaderList& Response::headers() const {
  return transfer_->headers();
}

std::string Response::effective_url() const {
  return transfer_->effective_url();
}

Result<size_t> Response::read(char* buffer, size_t size) {
  return transfer_->read(buffer, size);
}

Result<std::string_view> Response::read_buffered(size_t limit) {
  return transfer_->read_buffered(limit);
}

Result<std::string> Response::read_all(size_t limit) {
  std::string body;
  char block[kReadAllBlockBytes];
  while (true) {
    auto count = read(block, sizeof block);
    if (!count.ok())
      return count.error();
    if (count.value() == 0)
      return body;
    // Checked before appending, so the body never grows past the limit: with a limit of 20000 and
    // two full blocks, 16384 fits and 32768 fails. A body of exactly the limit passes.
    if (body.size() + count.value() > limit)
      return Error{kErrorInsufficientBuffer,
                   "reply longer than " + std::to_string(limit) + " bytes"};
    body.append(block, count.value());
  }
}

}  // namespace platform::net

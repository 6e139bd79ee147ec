// HTTP sessions and requests: the place of the system's Internet layer (WinINet and
// MFC's CInternetSession / CHttpConnection / CHttpFile), on libcurl.
//
// A Session carries what an Internet session carries: the agent name, the time-outs and
// the trusted certificates. Session::open sends one request and returns once the reply's
// status and headers are in; the body is then read block by block with Response::read,
// which returns after each block, so a modal dialog can pump its messages between
// blocks and stop by simply no longer reading (destroying the Response ends the transfer).
//
// Requests always go direct: proxy environment variables are ignored and nothing here
// reads or changes the system's proxy settings. Certificates are always checked. Every
// call is bounded by the session's time-outs: a request fails when no byte comes for its
// receive time-out (the stall limit), and a short request also when it outlasts its
// whole-request limit; a streamed transfer (streamed_session_options) has none of the latter.
// Thread: any; a Session or Response is used by one thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/net_error.h"
#include "platform/net/stall_limit.h"
#include "platform/result.h"

namespace platform::net {

// Near the system Internet layer's defaults: 60 s to connect, the stall limit without data.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeoutMs{60000};
inline constexpr std::chrono::milliseconds kDefaultReceiveTimeoutMs = kStallLimitMs;
// The longest a short request may take, from sending it to the end of its body, however
// steadily the data comes (a server may send one byte at a time).
inline constexpr std::chrono::milliseconds kDefaultRequestTimeoutMs{120000};
// Redirects followed before giving up (the system layer stops at about this many too).
inline constexpr int kMaxRedirects = 10;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct SessionOptions {
  // The agent name (User-Agent); empty: the header is not sent.
  std::string agent;
  // Connecting, with the TLS handshake.
  std::chrono::milliseconds connect_timeout = kDefaultConnectTimeoutMs;
  // The stall limit: the longest time without a byte, sent or received, from the request's
  // sending to the end of its body.
  std::chrono::milliseconds receive_timeout = kDefaultReceiveTimeoutMs;
  // The whole request, connecting and the body included: past it every read fails with
  // kErrorInternetTimeout. None: only a stall or the stop flag ends the request.
  std::optional<std::chrono::milliseconds> request_timeout = kDefaultRequestTimeoutMs;
  // Certificates trusted besides the system's (PEM); tests put their own authority here.
  std::filesystem::path extra_ca_file;
  // When given and set (from any thread), a request in progress ends within a poll slice
  // with kErrorInternetOperationCancelled: the end of the program's session stops a wait.
  // The flag must outlive every request made with these options.
  const std::atomic<bool>* stop = nullptr;
  // When given: called on the request's thread while it waits for the server, at least
  // every kPollSliceMs; a modal loop pumps its thread's messages here. Its false ends the
  // request as the stop flag does (the person's cancel). It may start requests of its own.
  std::function<bool()> keep_waiting;
};

// How long a wait for the server goes on before it looks at the stop flag and calls
// keep_waiting again.
inline constexpr std::chrono::milliseconds kPollSliceMs{200};

// The options that sessions made without any get; like the Internet layer's
// process-wide options. Tests set short time-outs and their authority here.
SessionOptions default_session_options();
void set_default_session_options(const SessionOptions& options);
// The defaults without the whole-request limit: the options of a streamed transfer (a
// download, a file sent), which only a stall or the stop flag ends.
SessionOptions streamed_session_options();

enum class HttpVersion { kHttp10, kHttp11 };

struct Request {
  std::string method = "GET";
  std::string url;  // http or https; see wire_url (url.h) for how it is sent
  HttpVersion version = HttpVersion::kHttp11;
  // Sent as given, in this order, after Host and User-Agent. No other header is added,
  // except Content-Length for a request with a body.
  HeaderList headers;
  std::optional<std::string> body;  // bytes, sent with a Content-Length
  bool follow_redirects = true;     // false: a 3xx reply is the reply
};

class Response;

class Session {
 public:
  Session() : Session(default_session_options()) {}
  explicit Session(SessionOptions options) : options_(std::move(options)) {}

  const SessionOptions& options() const { return options_; }

  // Sends the request and waits for the reply's status and headers. A reply with any
  // status is a reply; failures are NetError codes with a one-line reason.
  Result<Response> open(const Request& request) const;

  // A plain GET that follows redirects (InternetOpenUrl's place).
  Result<Response> open_url(const std::string& url) const;

 private:
  SessionOptions options_;
};

class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  int status() const;
  // The value of the first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  const HeaderList& headers() const;
  // The address of the reply, after redirects.
  std::string effective_url() const;

  // Reads up to `size` bytes of the body. Returns the count, 0 at the end of the body,
  // or an error (kErrorInternetTimeout when no data came within the receive time-out or
  // the request outlasted its request time-out, kErrorInternetConnectionAborted when the
  // body ended short of its length).
  Result<size_t> read(char* buffer, size_t size);

  // Reads as read() does, but gives every body byte the transfer holds, up to `limit`, in
  // place: the view stays valid until the next call on this response. A reader that works
  // in small blocks takes them out of it without a copy each. Empty at the end of the body.
  Result<std::string_view> read_buffered(size_t limit);

  // Reads the rest of the body, at most `limit` bytes; more than that is
  // kErrorInsufficientBuffer, found as soon as the limit is passed.
  Result<std::string> read_all(size_t limit);

  class Transfer;  // the curl handles and buffers; internal

 private:
  friend class Session;
  explicit Response(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace platform::net

// DevToolsPipe: the DevTools protocol over the browser's pipe: NUL-terminated JSON
// messages, command ids, replies, and events routed by session.
//
// A reader thread splits the stream, resolves replies and hands every event to the sink.
// Reply callbacks and the sink run on that reader thread: keep them short and never call
// call() from them (the reply could only be read by the thread that waits for it).
// send() and call() may be used from any other thread.
#pragma once

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "platform/mutex.h"
#include "platform/result.h"
#include "platform/web/json_view.h"

namespace platform::web {

// How long a blocking call() waits for its reply unless told otherwise.
inline constexpr std::chrono::milliseconds kCallTimeoutMs{10000};

// One event: the session it belongs to ("" for the browser's own), method and params.
struct DevToolsEvent {
  std::string session;
  std::string method;
  Json::Value params;
};

// One message as the pipe reads it: a reply to a command, or an event. Anything else (no
// object, an id that is no number, a text deeper than kMaxJsonDepth) reads as kNone and is
// dropped. The result and the params are objects or null.
struct PipeMessage {
  enum class Kind { kNone, kReply, kEvent };
  Kind kind = Kind::kNone;
  int id = 0;
  bool failed = false;  // a reply with an error
  std::string error;    // its message
  Json::Value result;
  DevToolsEvent event;
};
PipeMessage read_pipe_message(std::string_view text);

class DevToolsPipe {
 public:
  // `result` is the reply's result, or null with `error` set.
  using ReplyFn = std::function<void(const Json::Value& result, const Error* error)>;
  using EventFn = std::function<void(DevToolsEvent event)>;

  // Takes no ownership of the fds; start() runs the reader until EOF or stop().
  DevToolsPipe(int write_fd, int read_fd, EventFn on_event, std::function<void()> on_closed);
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;
  ~DevToolsPipe();

  void start();
  // Joins the reader; call after the fds are closed or the browser has ended.
  void join();

  // Sends a command; `reply` (if any) runs on the reader thread.
  void send(const std::string& session, const std::string& method, Json::Value params = {},
            ReplyFn reply = {});
  // Sends a command and waits for its reply. Never from the reader thread.
  Result<Json::Value> call(const std::string& session, const std::string& method,
                           Json::Value params = {},
                           std::chrono::milliseconds timeout = kCallTimeoutMs);

  bool closed() const { return closed_; }
  // Bytes written and read so far (for the benchmark).
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  void read_loop();
  void dispatch(std::string_view text);
  void fail_pending();

  const int write_fd_;
  const int read_fd_;
  EventFn on_event_;
  std::function<void()> on_closed_;
  std::thread reader_;
  // Guards the pipe itself, not a member: one message is written at a time. closed_ is set
  // under it, so a command's reply is either pending when the reader fails what is pending
  // or failed at once.
  platform::Mutex write_mutex_;
  platform::Mutex pending_mutex_;  // taken under write_mutex_, never the other way round
  std::map<int, ReplyFn> pending_ ATELION_GUARDED_BY(pending_mutex_);
  int next_id_ ATELION_GUARDED_BY(pending_mutex_) = 1;
  std::atomic<bool> closed_{false};
  std::atomic<std::uint64_t> bytes_written_{0};
};

// Compact JSON text of a value (UTF-8 kept as it is).
std::string to_json(const Json::Value& value);

}  // namespace platform::web

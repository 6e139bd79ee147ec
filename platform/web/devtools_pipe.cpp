/*
 * Sends DevTools commands and matches the answers to them by id. send() files the callback in
 * pending_ and then writes the message; on the reader thread read_loop() cuts the stream at NUL
 * bytes, and dispatch() runs the callback or hands the event to the sink. call() is send() with a
 * promise to wait on. When reading ends, the reader sets closed_, fails what is pending and then
 * reports the end.
 */
#include "platform/web/devtools_pipe.h"

#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>

#include "platform/fs/fd_io.h"
#include "platform/web/errors.h"

namespace platform::web {
namespace {

constexpr size_t kReadChunkBytes = 1 << 16;

// Built once, on first use, and shared afterwards. The empty indentation keeps a message on one
// line; without emitUTF8 the writer would escape characters outside ASCII.
const Json::StreamWriterBuilder& writer_builder() {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return b;
  }();
  return builder;
}

}  // namespace

std::string to_json(const Json::Value& value) {
  return Json::writeString(writer_builder(), value);
}

// The id decides the kind: a message that has one is a reply even if it also names a method, and
// one without is an event.
PipeMessage read_pipe_message(std::string_view text) {
  PipeMessage read;
  Json::Value message;
  if (!parse_json(text, &message) || !message.isObject())
    return read;
  const JsonView view(message);
  // Moves the object out of the parsed message instead of copying it. A missing member reads as
  // null, because operator[] adds a null one.
  auto object_or_null = [](Json::Value& value) {
    return value.isObject() ? std::move(value) : Json::Value();
  };
  if (view.has("id")) {
    if (!view["id"].is_int())
      return read;
    read.kind = PipeMessage::Kind::kReply;
    read.id = view["id"].integer();
    read.failed = view.has("error");
    read.error = view["error"]["message"].text();
    read.result = object_or_null(message["result"]);
    return read;
  }
  read.kind = PipeMessage::Kind::kEvent;
  read.event.session = view["sessionId"].text();
  read.event.method = view["method"].text();
  read.event.params = object_or_null(message["params"]);
  return read;
}

DevToolsPipe::DevToolsPipe(int write_fd, int read_fd, EventFn on_event,
                           std::function<void()> on_closed)
    : write_fd_(write_fd),
      read_fd_(read_fd),
      on_event_(std::move(on_event)),
      on_closed_(std::move(on_closed)) {}

DevToolsPipe::~DevToolsPipe() {
  join();
}

void DevToolsPipe::start() {
  reader_ = std::thread([this] { read_loop(); });
}

// The joinable() test lets this run twice, or without start(). It blocks until the reader meets
// EOF or a read error, and the destructor waits here too.
void DevToolsPipe::join() {
  if (reader_.joinable())
    reader_.join();
}

void DevToolsPipe::send(const std::string& session, const std::string& method, Json::Value params,
                        ReplyFn reply) {
  Json::Value message(Json::objectValue);
  message["method"] = method;
  if (!params.isNull())
    message["params"] = std::move(params);
  if (!session.empty())
    message["sessionId"] = session;
  // Held from the check of closed_ to the end of the write, so messages can't interleave and ids
  // go out in rising order.
  platform::MutexLock write_lock(write_mutex_);
  if (closed_) {
    if (reply) {
      Error gone{kErrorEngineGone, "the browser engine has ended"};
      // Runs on the caller's thread, before send() returns, since the reader no longer answers.
      reply(Json::Value(), &gone);
    }
    return;
  }
  int id;
  {
    // The callback is filed before the write, or a fast reply could find no entry. The lock ends
    // before the write, so the reader can go on resolving replies while a full pipe blocks the
    // sender.
    platform::MutexLock lock(pending_mutex_);
    id = next_id_++;
    if (reply)
      pending_[id] = std::move(reply);
  }
  message["id"] = id;
  std::string text = to_json(message);
  // The JSON writer escapes control characters, so this is the only NUL byte in the message.
  text.push_back('\0');
  // A Chromium that is gone fails the write (no SIGPIPE); the reader sees EOF and fails
  // what is pending.
  if (platform::fs::write_all_to_pipe(write_fd_, text) != 0)
    return;
  bytes_written_ += text.size();
}

Result<Json::Value> DevToolsPipe::call(const std::string& session, const std::string& method,
                                       Json::Value params, std::chrono::milliseconds timeout) {
  // Shared with the callback, which stays in pending_ after a time-out: a late reply then sets a
  // promise nobody waits for, not one that died with this call.
  auto done = std::make_shared<std::promise<Result<Json::Value>>>();
  auto future = done->get_future();
  send(session, method, std::move(params), [done](const Json::Value& result, const Error* error) {
    if (error)
      done->set_value(*error);
    else
      done->set_value(result);
  });
  if (future.wait_for(timeout) != std::future_status::ready)
    return Error{kErrorTimedOut, method + ": no reply in time"};
  return future.get();
}

void DevToolsPipe::read_loop() {
  std::string buffer;
  std::string chunk(kReadChunkBytes, '\0');
  while (true) {
    ssize_t n = ::read(read_fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    // What was left over holds no NUL, so the search begins at the new bytes. With "a" left and
    // "b", NUL, "c" read, it starts at 1, finds the end at 2, dispatches "ab" and keeps "c".
    size_t scanned = buffer.size();
    buffer.append(chunk.data(), static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end = buffer.find('\0', scanned); end != std::string::npos;
         end = buffer.find('\0', start)) {
      dispatch(std::string_view(buffer).substr(start, end - start));
      start = end + 1;
    }
    buffer.erase(0, start);
  }
  {
    platform::MutexLock write_lock(write_mutex_);
    closed_ = true;
  }
  // Comes before on_closed_, so that callback finds closed() true and the waiting commands already
  // failed.
  fail_pending();
  if (on_closed_)
    on_closed_();
}

void DevToolsPipe::dispatch(std::string_view text) {
  PipeMessage message = read_pipe_message(text);
  // The readers take every value by its type (json_view.h); should one still meet a value
  // the JSON library refuses, the message is lost, not the host.
  try {
    if (message.kind == PipeMessage::Kind::kReply) {
      ReplyFn reply;
      {
        // The callback is taken out under the lock but run after it, so it may call send(), which
        // needs the same mutex. A second reply with that id finds nothing and is dropped, as is
        // one to a command sent without a callback.
        platform::MutexLock lock(pending_mutex_);
        auto it = pending_.find(message.id);
        if (it == pending_.end())
          return;
        reply = std::move(it->second);
        pending_.erase(it);
      }
      if (message.failed) {
        Error error{kErrorProtocol, message.error};
        reply(Json::Value(), &error);
      } else {
        reply(message.result, nullptr);
      }
    } else if (message.kind == PipeMessage::Kind::kEvent) {
      on_event_(std::move(message.event));
    }
  } catch (const Json::Exception&) {
  }
}

void DevToolsPipe::fail_pending() {
  std::map<int, ReplyFn> pending;
  {
    // Swapping empties pending_ under the lock; the callbacks then run without it, in the order of
    // their ids.
    platform::MutexLock lock(pending_mutex_);
    pending.swap(pending_);
  }
  Error gone{kErrorEngineGone, "the browser engine has ended"};
  for (auto& [id, reply] : pending)
    reply(Json::Value(), &gone);
}

}  // namespace platform::web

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

bool parse_json(const std::string& text, Json::Value* out) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), out, &errors);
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
  std::lock_guard<std::mutex> write_lock(write_mutex_);
  if (closed_) {
    if (reply) {
      Error gone{kErrorEngineGone, "the browser engine has ended"};
      reply(Json::Value(), &gone);
    }
    return;
  }
  int id;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    id = next_id_++;
    if (reply)
      pending_[id] = std::move(reply);
  }
  message["id"] = id;
  std::string text = to_json(message);
  text.push_back('\0');
  // A Chromium that is gone fails the write (no SIGPIPE); the reader sees EOF and fails
  // what is pending.
  if (platform::fs::write_all_to_pipe(write_fd_, text) != 0)
    return;
  bytes_written_ += text.size();
}

Result<Json::Value> DevToolsPipe::call(const std::string& session, const std::string& method,
                                       Json::Value params, std::chrono::milliseconds timeout) {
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
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string buffer;
  std::string chunk(kReadChunkBytes, '\0');
  while (true) {
    ssize_t n = ::read(read_fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    size_t scanned = buffer.size();
    buffer.append(chunk.data(), static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end = buffer.find('\0', scanned); end != std::string::npos;
         end = buffer.find('\0', start)) {
      dispatch(buffer.substr(start, end - start), *reader);
      start = end + 1;
    }
    buffer.erase(0, start);
  }
  {
    std::lock_guard<std::mutex> write_lock(write_mutex_);
    closed_ = true;
  }
  fail_pending();
  if (on_closed_)
    on_closed_();
}

void DevToolsPipe::dispatch(const std::string& text, Json::CharReader& reader) {
  Json::Value message;
  std::string errors;
  if (!reader.parse(text.data(), text.data() + text.size(), &message, &errors) ||
      !message.isObject())
    return;
  if (message.isMember("id")) {
    ReplyFn reply;
    {
      std::lock_guard<std::mutex> lock(pending_mutex_);
      auto it = pending_.find(message["id"].asInt());
      if (it == pending_.end())
        return;
      reply = std::move(it->second);
      pending_.erase(it);
    }
    if (message.isMember("error")) {
      Error error{kErrorProtocol, message["error"]["message"].asString()};
      reply(Json::Value(), &error);
    } else {
      reply(message["result"], nullptr);
    }
    return;
  }
  DevToolsEvent event;
  event.session = message["sessionId"].asString();
  event.method = message["method"].asString();
  event.params = std::move(message["params"]);
  on_event_(std::move(event));
}

void DevToolsPipe::fail_pending() {
  std::map<int, ReplyFn> pending;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending.swap(pending_);
  }
  Error gone{kErrorEngineGone, "the browser engine has ended"};
  for (auto& [id, reply] : pending)
    reply(Json::Value(), &gone);
}

}  // namespace platform::web

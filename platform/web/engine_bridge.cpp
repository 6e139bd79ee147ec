// Extension calls: the request and shared-memory carriers (renderer thread), and the
// workers of the shared-memory calls (reader thread).
#include "platform/text/base64.h"
#include "platform/text/case.h"
#include "platform/web/engine.h"
#include "platform/web/errors.h"

namespace platform::web {
namespace {

// The call the renderer thread is running a native handler for.
thread_local const CallContext* t_current_call = nullptr;

// Sets the current call for a scope (handlers may nest through modal loops).
class CurrentCall {
 public:
  explicit CurrentCall(const CallContext* call) : previous_(t_current_call) {
    t_current_call = call;
  }
  ~CurrentCall() { t_current_call = previous_; }
  CurrentCall(const CurrentCall&) = delete;
  CurrentCall& operator=(const CurrentCall&) = delete;

 private:
  const CallContext* previous_;
};

std::string request_body(const Json::Value& request) {
  if (request.isMember("postData"))
    return request["postData"].asString();
  std::string body;
  for (const auto& entry : request["postDataEntries"])
    body += text::base64_decode(entry["bytes"].asString());
  return body;
}

// The Origin header the browser put on the request: the calling document's origin,
// which a page cannot forge; "" when there is none or it is opaque ("null").
std::string request_origin(const Json::Value& request) {
  const Json::Value& headers = request["headers"];
  if (!headers.isObject())
    return "";
  for (const auto& name : headers.getMemberNames())
    if (text::equals_ignore_case(name, "Origin")) {
      std::string origin = headers[name].asString();
      return origin == "null" ? "" : origin;
    }
  return "";
}

}  // namespace

const CallContext* current_call_context() {
  return t_current_call;
}

void Engine::on_bridge_request(const DevToolsEvent& event) {
  const Json::Value& p = event.params;
  const std::string request_id = p["requestId"].asString();
  std::shared_ptr<Browser> browser;
  CallContext context;
  bool allowed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser = browser_of_session_locked(event.session);
    if (browser) {
      auto it = browser->frames_.find(p["frameId"].asString());
      if (it != browser->frames_.end()) {
        context.browser = browser.get();
        context.frame_id = it->second.id;
        context.frame_url = it->second.url;
        // The document's origin decides: a pop-up's initial blank document already has
        // its opener's, and keeps its window for the first same-origin page.
        std::string origin = request_origin(p["request"]);
        allowed = host_matches(origin.empty() ? context.frame_url : origin, platform_host_);
      }
    }
  }
  if (!allowed) {
    // A frame of another host: no extension, and a forged call fails as a network error.
    Json::Value fail;
    fail["requestId"] = request_id;
    fail["errorReason"] = "AccessDenied";
    pipe_->send(event.session, "Fetch.failRequest", fail);
    return;
  }
  Json::Value call;
  if (!parse_json(request_body(p["request"]), &call) || !call.isObject()) {
    answer_bridge(event.session, request_id, R"({"e":"malformed native call"})");
    return;
  }
  if (call["k"].asString() == "hello") {
    answer_bridge(event.session, request_id, R"({"ok":true})");
    return;
  }
  answer_bridge(event.session, request_id, run_native_call(browser, context, call));
  ++calls_by_request_;
  flush_queued_scripts(browser);
}

void Engine::on_shared_call(const DevToolsEvent& event) {
  const Json::Value& p = event.params;
  Json::Value call;
  if (!parse_json(p["payload"].asString(), &call) || !call.isObject() || !call["q"].isInt())
    return;  // the page asks again by request, which answers it
  const std::string id = call["id"].asString();
  const std::string token = id.substr(0, id.find(':'));
  std::shared_ptr<Browser> browser;
  CallContext context;
  bool allowed = false;
  std::string worker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser = browser_of_session_locked(event.session);
    if (!browser)
      return;
    // The calling document is the frame whose current script context made the call.
    for (const auto& [devtools_id, record] : browser->frames_)
      if (record.session == event.session && record.context_id == p["executionContextId"].asInt()) {
        context.browser = browser.get();
        context.frame_id = record.id;
        context.frame_url = record.url;
        allowed = host_matches(record.context_origin.empty() ? record.url : record.context_origin,
                               platform_host_);
      }
    // Only the worker of a frame in the same renderer answers it.
    auto it = call_workers_.find(token);
    if (it != call_workers_.end()) {
      auto parent = worker_parents_.find(it->second);
      if (parent != worker_parents_.end() && parent->second == event.session)
        worker = it->second;
    }
  }
  // Refused or without its worker: the page's request, after the wait, has the last word.
  if (!allowed || worker.empty())
    return;
  answer_worker(worker, call["q"].asInt(), run_native_call(browser, context, call));
  ++calls_in_shared_memory_;
  flush_queued_scripts(browser);
}

std::string Engine::run_native_call(const std::shared_ptr<Browser>& browser,
                                    const CallContext& context, const Json::Value& call) {
  const std::string id = call["id"].asString();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = browser->answered_.find(id);
    if (it != browser->answered_.end())
      return it->second;
    // A document's calls come one after another: one not newer than its latest has run
    // (a late copy by the other carrier) and must not run again.
    if (call["q"].isInt()) {
      const std::string token = id.substr(0, id.find(':'));
      auto latest = browser->latest_calls_.find(token);
      if (latest != browser->latest_calls_.end()) {
        if (call["q"].asInt() <= latest->second)
          return R"({"e":"native call answered already"})";
        latest->second = call["q"].asInt();
      } else {
        browser->latest_calls_[token] = call["q"].asInt();
        browser->latest_calls_order_.push_back(token);
        if (browser->latest_calls_order_.size() > kCallingDocumentsKept) {
          browser->latest_calls_.erase(browser->latest_calls_order_.front());
          browser->latest_calls_order_.pop_front();
        }
      }
    }
  }
  const std::string extension = call["x"].asString();
  const std::string name = call["f"].asString();
  const Extension* target = nullptr;
  for (const auto& e : extensions_)
    if (e.name == extension && native_names_[e.name].count(name))
      target = &e;
  Json::Value answer(Json::objectValue);
  if (!target || !target->handler) {
    answer["e"] = name + " is not a native function";
  } else {
    std::vector<Value> arguments;
    for (const auto& wire : call["a"])
      arguments.push_back(Value::from_wire(wire));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++browser->waiting_calls_;
    }
    Value result;
    std::string exception;
    bool handled;
    {
      CurrentCall current(&context);
      handled = target->handler->execute(name, arguments, &result, &exception, context);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --browser->waiting_calls_;
    }
    if (!exception.empty())
      answer["e"] = exception;
    else
      answer = handled ? result.to_wire() : Value().to_wire();
  }
  std::string body = to_json(answer);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    browser->answered_[id] = body;
    browser->answered_order_.push_back(id);
    if (browser->answered_order_.size() > kAnsweredCallsKept) {
      browser->answered_.erase(browser->answered_order_.front());
      browser->answered_order_.pop_front();
    }
  }
  return body;
}

void Engine::answer_worker(const std::string& worker_session, int q, const std::string& body) {
  Json::Value params;
  params["expression"] =
      std::string(kWorkerAnswer) + "(" + std::to_string(q) + "," + to_json(Json::Value(body)) + ")";
  params["silent"] = true;
  pipe_->send(worker_session, "Runtime.evaluate", params);
}

void Engine::on_worker_attached(const DevToolsEvent& event) {
  const std::string session = event.params["sessionId"].asString();
  {
    // The parent may not be known as a browser's yet (a pop-up's page is set up on the
    // UI thread); a call checks the pair when it comes.
    std::lock_guard<std::mutex> lock(mutex_);
    worker_parents_[session] = event.session;
  }
  // Every dedicated worker may announce itself; only the bridge's own know a token.
  Json::Value binding;
  binding["name"] = std::string(kWorkerBinding);
  pipe_->send(session, "Runtime.addBinding", binding);
  pipe_->send(session, "Runtime.runIfWaitingForDebugger");
}

void Engine::on_worker_announced(const DevToolsEvent& event) {
  const std::string token = event.params["payload"].asString();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first worker to name a token keeps it.
    if (token.empty() || !worker_parents_.count(event.session) || call_workers_.count(token))
      return;
    call_workers_[token] = event.session;
  }
  Json::Value params;
  params["expression"] = std::string(kWorkerReady) + "()";
  params["silent"] = true;
  pipe_->send(event.session, "Runtime.evaluate", params);
}

void Engine::on_worker_detached(const std::string& session) {
  std::lock_guard<std::mutex> lock(mutex_);
  forget_worker_locked(session);
}

void Engine::forget_worker_locked(const std::string& session) {
  worker_parents_.erase(session);
  for (auto it = call_workers_.begin(); it != call_workers_.end();)
    it = it->second == session ? call_workers_.erase(it) : std::next(it);
}

void Engine::answer_bridge(const std::string& session, const std::string& request_id,
                           const std::string& body) {
  Json::Value answer;
  answer["requestId"] = request_id;
  answer["responseCode"] = 200;
  Json::Value type;
  type["name"] = "Content-Type";
  type["value"] = "application/json; charset=utf-8";
  Json::Value cors;
  cors["name"] = "Access-Control-Allow-Origin";
  cors["value"] = "*";
  answer["responseHeaders"].append(type);
  answer["responseHeaders"].append(cors);
  answer["body"] = text::base64_encode(body);
  pipe_->send(session, "Fetch.fulfillRequest", answer);
}

void Engine::flush_queued_scripts(const std::shared_ptr<Browser>& browser) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (browser->waiting_calls_ > 0)
    return;
  while (!browser->queued_scripts_.empty()) {
    auto [frame, code] = std::move(browser->queued_scripts_.front());
    browser->queued_scripts_.pop_front();
    send_script_locked(*browser, frame, code);
  }
}

void Engine::send_script_locked(Browser& browser, std::int64_t frame_id, const std::string& code) {
  Browser::FrameRecord* frame = browser.find_frame_locked(frame_id);
  if (!frame)
    frame = browser.main_frame_locked();
  Json::Value params;
  params["expression"] = code;
  std::string session = browser.session_;
  if (frame) {
    session = frame->session;
    if (frame->context_id != 0)
      params["contextId"] = frame->context_id;
  }
  pipe_->send(session, "Runtime.evaluate", params);
}

}  // namespace platform::web

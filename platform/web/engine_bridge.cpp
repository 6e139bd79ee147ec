#include "platform/web/engine_bridge.h"

#include "platform/text/base64.h"
#include "platform/text/case.h"
#include "platform/thread_check.h"
#include "platform/web/codec.h"
#include "platform/web/engine.h"
#include "platform/web/engine_targets.h"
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

}  // namespace

const CallContext* current_call_context() {
  return t_current_call;
}

std::optional<NativeCall> read_native_call(std::string_view text) {
  Json::Value parsed;
  if (!parse_json(text, &parsed) || !parsed.isObject())
    return std::nullopt;
  const JsonView call(parsed);
  NativeCall read;
  read.kind = call["k"].text();
  read.extension = call["x"].text();
  read.function = call["f"].text();
  read.id = call["id"].text();
  if (call["q"].is_int())
    read.number = call["q"].integer();
  const JsonView arguments = call["a"];
  for (Json::ArrayIndex i = 0; i < arguments.size(); ++i)
    read.arguments.push_back(Value::from_wire(arguments.at(i).value()));
  return read;
}

std::string bridge_request_body(const Json::Value& request) {
  const JsonView view(request);
  if (view.has("postData"))
    return view["postData"].text();
  std::string body;
  const JsonView entries = view["postDataEntries"];
  for (Json::ArrayIndex i = 0; i < entries.size(); ++i)
    body += text::base64_decode(entries.at(i)["bytes"].text());
  return body;
}

std::string bridge_request_origin(const Json::Value& request) {
  const JsonView headers = JsonView(request)["headers"];
  if (!headers.is_object())
    return "";
  for (const auto& name : headers.value().getMemberNames())
    if (text::equals_ignore_case(name, "Origin")) {
      std::string origin = headers[name].text();
      return origin == "null" ? "" : origin;
    }
  return "";
}

EngineBridge::EngineBridge(const Engine& engine, DevToolsPipe& pipe, EngineTargets& targets,
                           const std::vector<Extension>& extensions)
    : engine_(engine), pipe_(pipe), targets_(targets), extensions_(extensions) {
  for (const auto& e : extensions_) {
    std::vector<std::string> natives;
    (void)convert_extension_code(e.code, e.name, &natives);  // the engine built it already
    native_names_[e.name].insert(natives.begin(), natives.end());
    native_names_[e.name].insert(e.globals.begin(), e.globals.end());
  }
}

void EngineBridge::on_bridge_request(const DevToolsEvent& event) {
  ATELION_CHECK_ON_THREAD(engine_.on_renderer_thread());
  const JsonView p(event.params);
  const std::string request_id = p["requestId"].text();
  const std::string platform_origin = engine_.platform_origin();
  std::shared_ptr<Browser> browser;
  CallContext context;
  bool allowed = false;
  {
    platform::MutexLock lock(targets_.mutex());
    browser = targets_.browser_of_session_locked(event.session);
    if (browser) {
      auto it = browser->frames_.find(p["frameId"].text());
      if (it != browser->frames_.end()) {
        context.browser = browser.get();
        context.frame_id = it->second.id;
        context.frame_url = it->second.url;
        // The document's origin decides: a pop-up's initial blank document already has
        // its opener's, and keeps its window for the first same-origin page.
        std::string origin = bridge_request_origin(p["request"].value());
        allowed = browser->offers_extensions_to(origin.empty() ? context.frame_url : origin,
                                                platform_origin);
      }
    }
  }
  if (!allowed) {
    // A frame of another host: no extension, and a forged call fails as a network error.
    Json::Value fail;
    fail["requestId"] = request_id;
    fail["errorReason"] = "AccessDenied";
    pipe_.send(event.session, "Fetch.failRequest", fail);
    return;
  }
  const std::string url = p["request"]["url"].text();
  if (url.rfind(std::string(kBridgeHoldUrl) + "?", 0) == 0) {
    hold_until_ready(event.session, request_id, url.substr(kBridgeHoldUrl.size() + 1));
    return;
  }
  const std::optional<NativeCall> call =
      read_native_call(bridge_request_body(p["request"].value()));
  if (!call) {
    answer_bridge(event.session, request_id, R"({"e":"malformed native call"})");
    return;
  }
  if (call->kind == "hello") {
    answer_bridge(event.session, request_id, R"({"ok":true})");
    return;
  }
  const std::string answer = run_native_call(browser, context, *call);
  // Counted before the page has its answer, so that whoever the page tells sees the count.
  ++calls_by_request_;
  answer_bridge(event.session, request_id, answer);
  flush_queued_scripts(browser);
}

void EngineBridge::on_shared_call(const DevToolsEvent& event) {
  ATELION_CHECK_ON_THREAD(engine_.on_renderer_thread());
  const JsonView p(event.params);
  std::shared_ptr<Browser> browser;
  CallContext context;
  bool allowed = false;
  const std::string platform_origin = engine_.platform_origin();
  {
    platform::MutexLock lock(targets_.mutex());
    browser = targets_.browser_of_session_locked(event.session);
    if (!browser)
      return;
    // The calling document is the frame whose current script context made the call.
    const int context_id = p["executionContextId"].integer(-1);
    for (const auto& [devtools_id, record] : browser->frames_)
      if (record.session == event.session && record.context_id == context_id) {
        context.browser = browser.get();
        context.frame_id = record.id;
        context.frame_url = record.url;
        allowed = browser->offers_extensions_to(
            record.context_origin.empty() ? record.url : record.context_origin, platform_origin);
      }
  }
  // A frame that gets no extension is refused before its text is read; its request, after
  // the wait, has the last word. So has the page's own for a call that does not read.
  if (!allowed)
    return;
  const std::optional<NativeCall> call = read_native_call(p["payload"].text());
  if (!call || !call->number)
    return;
  std::string worker;
  {
    // Only the worker of a frame in the same renderer answers it.
    platform::MutexLock lock(mutex_);
    auto it = call_workers_.find(call->token());
    if (it != call_workers_.end()) {
      auto parent = worker_parents_.find(it->second.session);
      if (parent != worker_parents_.end() && parent->second == event.session)
        worker = it->second.session;
    }
  }
  if (worker.empty())
    return;
  const std::string answer = run_native_call(browser, context, *call);
  ++calls_in_shared_memory_;  // before the answer, as above
  answer_worker(worker, *call->number, answer);
  flush_queued_scripts(browser);
}

bool EngineBridge::note_call_locked(Browser& browser, const NativeCall& call) {
  // A document's calls come one after another: one not newer than its latest has run (a late
  // copy by the other carrier) and must not run again.
  if (!call.number)
    return true;
  const int number = *call.number;
  Browser::NativeCalls& calls = browser.calls_;
  const std::string token = call.token();
  auto latest = calls.latest.find(token);
  if (latest != calls.latest.end()) {
    if (number <= latest->second)
      return false;
    latest->second = number;
    return true;
  }
  calls.latest[token] = number;
  calls.latest_order.push_back(token);
  if (calls.latest_order.size() > kCallingDocumentsKept) {
    calls.latest.erase(calls.latest_order.front());
    calls.latest_order.pop_front();
  }
  return true;
}

std::string EngineBridge::run_native_call(const std::shared_ptr<Browser>& browser,
                                          const CallContext& context, const NativeCall& call) {
  const std::string& id = call.id;
  {
    platform::MutexLock lock(mutex_);
    // A call that ran has its answer, also after the refusal: the page's request after a
    // wait on shared memory may come once the host refuses calls.
    auto it = browser->calls_.answered.find(id);
    if (it != browser->calls_.answered.end())
      return it->second;
    if (refusal_) {
      Json::Value refused;
      refused["e"] = *refusal_;
      return to_json(refused);
    }
    if (!note_call_locked(*browser, call))
      return R"({"e":"native call answered already"})";
    // Counted under the same lock as the refusal: once calls are refused, a host that sees
    // none running knows that none will run.
    ++running_calls_;
  }
  struct Running {
    std::atomic<int>& count;
    ~Running() { --count; }
  } running{running_calls_};
  const std::string& extension = call.extension;
  const std::string& name = call.function;
  const Extension* target = nullptr;
  for (const auto& e : extensions_)
    if (e.name == extension && native_names_[e.name].count(name))
      target = &e;
  Json::Value answer(Json::objectValue);
  if (!target || !target->handler) {
    answer["e"] = name + " is not a native function";
  } else {
    const std::vector<Value>& arguments = call.arguments;
    {
      platform::MutexLock lock(mutex_);
      ++browser->calls_.waiting;
    }
    Value result;
    std::string exception;
    bool handled;
    {
      CurrentCall current(&context);
      handled = target->handler->execute(name, arguments, &result, &exception, context);
    }
    {
      platform::MutexLock lock(mutex_);
      --browser->calls_.waiting;
    }
    if (!exception.empty())
      answer["e"] = exception;
    else
      answer = handled ? result.to_wire() : Value().to_wire();
  }
  std::string body = to_json(answer);
  keep_answer(*browser, id, body);
  return body;
}

void EngineBridge::refuse_calls(std::string reason) {
  platform::MutexLock lock(mutex_);
  refusal_ = std::move(reason);
}

void EngineBridge::keep_answer(Browser& browser, const std::string& id, const std::string& body) {
  platform::MutexLock lock(mutex_);
  Browser::NativeCalls& calls = browser.calls_;
  calls.answered[id] = body;
  calls.answered_order.push_back(id);
  if (calls.answered_order.size() > kAnsweredCallsKept) {
    calls.answered.erase(calls.answered_order.front());
    calls.answered_order.pop_front();
  }
}

void EngineBridge::answer_worker(const std::string& worker_session, int q,
                                 const std::string& body) {
  Json::Value params;
  params["expression"] =
      std::string(kWorkerAnswer) + "(" + std::to_string(q) + "," + to_json(Json::Value(body)) + ")";
  params["silent"] = true;
  pipe_.send(worker_session, "Runtime.evaluate", params);
}

void EngineBridge::on_worker_attached(const DevToolsEvent& event) {
  const std::string session = JsonView(event.params)["sessionId"].text();
  {
    // The parent may not be known as a browser's yet (a pop-up's page is set up on the
    // UI thread); a call checks the pair when it comes.
    platform::MutexLock lock(mutex_);
    worker_parents_[session] = event.session;
  }
  // Every dedicated worker may announce itself; only the bridge's own know a token.
  Json::Value binding;
  binding["name"] = std::string(kWorkerBinding);
  pipe_.send(session, "Runtime.addBinding", binding);
  pipe_.send(session, "Runtime.runIfWaitingForDebugger");
}

void EngineBridge::on_worker_announced(const DevToolsEvent& event) {
  const std::string token = JsonView(event.params)["payload"].text();
  {
    platform::MutexLock lock(mutex_);
    // The first worker to name a token keeps it.
    if (token.empty() || !worker_parents_.count(event.session) || call_workers_.count(token))
      return;
    call_workers_[token] = CallWorker{event.session};
  }
  Json::Value params;
  params["expression"] = std::string(kWorkerReady) + "()";
  params["silent"] = true;
  // Once the worker has run it, the page's waits see the flag: its load may go on.
  pipe_.send(event.session, "Runtime.evaluate", params,
             [this, token](const Json::Value&, const Error*) { on_worker_ready(token); });
}

void EngineBridge::on_worker_ready(const std::string& token) {
  std::optional<HeldLoad> held;
  {
    platform::MutexLock lock(mutex_);
    auto worker = call_workers_.find(token);
    if (worker == call_workers_.end())
      return;  // gone with its page meanwhile
    worker->second.ready = true;
    auto it = held_loads_.find(token);
    if (it != held_loads_.end()) {
      held = std::move(it->second);
      held_loads_.erase(it);
      std::erase(held_order_, token);
    }
  }
  if (held)
    let_load_go(*held);
}

void EngineBridge::hold_until_ready(const std::string& session, const std::string& request_id,
                                    const std::string& token) {
  std::vector<HeldLoad> go{{session, request_id}};
  {
    platform::MutexLock lock(mutex_);
    auto worker = call_workers_.find(token);
    if (worker == call_workers_.end() || !worker->second.ready) {
      go.clear();
      auto [it, added] = held_loads_.try_emplace(token, HeldLoad{session, request_id});
      if (!added) {
        go.push_back(std::move(it->second));  // a document holds its load once
        it->second = HeldLoad{session, request_id};
        std::erase(held_order_, token);
      }
      held_order_.push_back(token);
      // Documents that went before their worker came do not pile up. Only loads still held
      // count: the order holds exactly the held loads' tokens.
      while (held_order_.size() > kHeldLoadsKept) {
        auto oldest = held_loads_.find(held_order_.front());
        held_order_.pop_front();
        if (oldest != held_loads_.end()) {
          go.push_back(std::move(oldest->second));
          held_loads_.erase(oldest);
        }
      }
    }
  }
  for (const HeldLoad& held : go)
    let_load_go(held);
}

void EngineBridge::let_load_go(const HeldLoad& held) {
  Json::Value answer;
  answer["requestId"] = held.request_id;
  answer["responseCode"] = 204;
  Json::Value resource;  // pages that isolate themselves take it too
  resource["name"] = "Cross-Origin-Resource-Policy";
  resource["value"] = "cross-origin";
  answer["responseHeaders"].append(resource);
  pipe_.send(held.session, "Fetch.fulfillRequest", answer);
}

bool EngineBridge::forget_worker(const std::string& session) {
  platform::MutexLock lock(mutex_);
  if (!worker_parents_.count(session))
    return false;
  forget_worker_locked(session);
  return true;
}

void EngineBridge::forget_workers_of(const std::set<std::string>& page_sessions) {
  platform::MutexLock lock(mutex_);
  std::vector<std::string> workers;
  for (const auto& [worker, parent] : worker_parents_)
    if (page_sessions.count(parent))
      workers.push_back(worker);
  for (const auto& worker : workers)
    forget_worker_locked(worker);
  // Their held loads went with them.
  for (auto it = held_loads_.begin(); it != held_loads_.end();) {
    if (!page_sessions.count(it->second.session)) {
      ++it;
      continue;
    }
    std::erase(held_order_, it->first);
    it = held_loads_.erase(it);
  }
}

void EngineBridge::forget_worker_locked(const std::string& session) {
  worker_parents_.erase(session);
  for (auto it = call_workers_.begin(); it != call_workers_.end();)
    it = it->second.session == session ? call_workers_.erase(it) : std::next(it);
}

void EngineBridge::answer_bridge(const std::string& session, const std::string& request_id,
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
  pipe_.send(session, "Fetch.fulfillRequest", answer);
}

void EngineBridge::execute_javascript(Browser& browser, std::int64_t frame_id,
                                      const std::string& code) {
  // Under the lock, so that the script cannot overtake scripts queued before it.
  platform::MutexLock lock(mutex_);
  if (browser.calls_.waiting > 0) {
    browser.calls_.queued_scripts.emplace_back(frame_id, code);
    return;
  }
  send_script(browser, frame_id, code);
}

void EngineBridge::flush_queued_scripts(const std::shared_ptr<Browser>& browser) {
  platform::MutexLock lock(mutex_);
  Browser::NativeCalls& calls = browser->calls_;
  if (calls.waiting > 0)
    return;
  while (!calls.queued_scripts.empty()) {
    auto [frame, code] = std::move(calls.queued_scripts.front());
    calls.queued_scripts.pop_front();
    send_script(*browser, frame, code);
  }
}

void EngineBridge::send_script(Browser& browser, std::int64_t frame_id, const std::string& code) {
  platform::MutexLock lock(targets_.mutex());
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
  pipe_.send(session, "Runtime.evaluate", params);
}

}  // namespace platform::web

// The engine's events: routing on the reader thread, targets and sessions, navigation,
// loads, pop-ups, dialogs and page notices on the UI thread.
#include <algorithm>
#include <utility>

#include "platform/text/base64.h"
#include "platform/thread_check.h"
#include "platform/web/codec.h"
#include "platform/web/engine.h"
#include "platform/web/errors.h"
#include "platform/web/isolation.h"
#include "platform/web/json_view.h"
#include "platform/web/origin.h"
#include "platform/web/page_notice.h"
#include "platform/web/whole_page.h"
#include "platform/win/windows.h"

namespace platform::web {
namespace {

constexpr const char* kNoticeBinding = "__atelionNotice";

// Page notices the protocol has no event for: title changes of the top document and
// right clicks (which replace Chromium's own menu).
//
// What watches a document is set up once per document, by watch(), which the window keeps
// as __atelionNoticeOn. A pop-up's first page of its opener's origin keeps the window of
// the initial blank document, where this script ran, and gets no fresh run of it; the
// window also loses its listeners then. So the host runs kNoticeRewatch after each
// commit of a main frame, and the new document is watched too.
constexpr const char* kNoticeScript = R"JS((function () {
  var notify = window.__atelionNotice;
  if (typeof notify !== 'function') return;
  if (typeof window.__atelionNoticeOn === 'function') { window.__atelionNoticeOn(); return; }
  var stringify = JSON.stringify, top = window === window.top, watched = null, last = '';
  var report = function () {
    var t = document.title;
    if (t !== last) { last = t; notify(stringify({t: 'title', v: t})); }
  };
  var menu = function (e) {
    e.preventDefault();
    var f = top ? 1 : 2, link = '', el = e.target;
    for (var n = el; n; n = n.parentNode)
      if (n.tagName === 'A' && n.href) { link = n.href; f |= 4; break; }
    if (el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable)) f |= 0x20;
    var sel = String(window.getSelection());
    if (sel) f |= 0x10;
    notify(stringify({t: 'menu', x: e.clientX, y: e.clientY, f: f, l: link, s: sel}));
  };
  var watch = function () {
    if (watched === document) return;
    watched = document;
    document.addEventListener('contextmenu', menu, true);
    if (!top) return;
    new MutationObserver(report).observe(document, {subtree: true, childList: true, characterData: true});
    report();
  };
  Object.defineProperty(window, '__atelionNoticeOn', {value: watch});
  watch();
  // The page's own close is the host's to allow or refuse.
  if (top) {
    try {
      Object.defineProperty(window, 'close', {configurable: true, writable: true,
        value: function () { notify(stringify({t: 'close'})); }});
    } catch (e) {}
  }
})();
)JS";

// Watches the current document of a window whose notices are set up (nothing otherwise).
constexpr const char* kNoticeRewatch =
    "typeof window.__atelionNoticeOn === 'function' && window.__atelionNoticeOn(), 0";

Json::Value fetch_patterns() {
  Json::Value params;
  Json::Value bridge;
  bridge["urlPattern"] = std::string(kBridgeUrl) + "*";
  bridge["requestStage"] = "Request";
  Json::Value document;
  document["urlPattern"] = "*";
  document["resourceType"] = "Document";
  document["requestStage"] = "Request";
  // Documents again once answered: their HTTP status or network error. The Network
  // domain would tell as much, but it reports every request, native calls included,
  // which costs each call a good part of its time.
  Json::Value response = document;
  response["requestStage"] = "Response";
  params["patterns"].append(bridge);
  params["patterns"].append(document);
  params["patterns"].append(response);
  params["handleAuthRequests"] = true;
  return params;
}

}  // namespace

// -- reader thread -------------------------------------------------------------------

void Engine::on_event(DevToolsEvent event) {
  const std::string& method = event.method;
  if (method == "Fetch.requestPaused" &&
      JsonView(event.params)["request"]["url"].text().rfind(std::string(kBridgeUrl), 0) == 0) {
    renderer_->post([this, event = std::move(event)] { bridge_->on_bridge_request(event); });
    return;
  }
  if (method == "Runtime.bindingCalled") {
    const std::string name = JsonView(event.params)["name"].text();
    if (name == kCallBinding) {
      renderer_->post([this, event = std::move(event)] { bridge_->on_shared_call(event); });
      return;
    }
    if (name == kWorkerBinding)
      return bridge_->on_worker_announced(event);
  }
  // Workers run at once, so that a page's own never waits on a busy UI thread.
  if (method == "Target.attachedToTarget" &&
      JsonView(event.params)["targetInfo"]["type"].text() == "worker")
    return bridge_->on_worker_attached(event);
  if (method == "Target.detachedFromTarget" &&
      bridge_->forget_worker(JsonView(event.params)["sessionId"].text()))
    return;
  // Frames and script contexts are recorded at once: a native call that follows a
  // commit is checked against the frame's new address even while the UI thread is busy.
  if (method == "Page.frameNavigated" || method == "Page.frameAttached" ||
      method == "Runtime.executionContextCreated") {
    platform::MutexLock lock(targets_.mutex());
    auto browser = targets_.browser_of_session_locked(event.session);
    if (browser) {
      if (method == "Page.frameNavigated") {
        const JsonView frame = JsonView(event.params)["frame"];
        auto& record = targets_.frame_record_locked(*browser, frame["id"].text(), event.session);
        record.url = frame["url"].text();
        record.parent = frame["parentId"].text();
        // The script context stays until the document's own is reported: a pop-up's first
        // same-origin document keeps the window (and context) of its initial blank one.
      } else if (method == "Page.frameAttached") {
        auto& record = targets_.frame_record_locked(
            *browser, JsonView(event.params)["frameId"].text(), event.session);
        record.parent = JsonView(event.params)["parentFrameId"].text();
      } else {
        const JsonView context = JsonView(event.params)["context"];
        if (context["auxData"]["isDefault"].boolean()) {
          auto& record = targets_.frame_record_locked(
              *browser, context["auxData"]["frameId"].text(), event.session);
          record.context_id = context["id"].integer();
          const std::string origin = context["origin"].text();
          record.context_origin = origin == "null" || origin == "://" ? "" : origin;
        }
      }
    }
    if (method == "Runtime.executionContextCreated") {
      if (browser && settings_.render_process_handler &&
          JsonView(event.params)["context"]["auxData"]["isDefault"].boolean())
        renderer_->post([this, event = std::move(event)] { report_context(event); });
      return;
    }
  }
  if (method == "Runtime.consoleAPICalled" || method == "Runtime.executionContextDestroyed" ||
      method == "Runtime.executionContextsCleared" || method == "Target.targetInfoChanged")
    return;
  ui_->post([this, event = std::move(event)] { handle_event(event); });
}

// -- UI thread -----------------------------------------------------------------------

void Engine::handle_event(const DevToolsEvent& event) {
  ATELION_CHECK_ON_THREAD(on_ui_thread());
  const std::string& m = event.method;
  const JsonView p(event.params);
  if (m == "Target.attachedToTarget")
    return on_attached(event);
  if (m == "Target.targetDestroyed")
    return on_target_gone(p["targetId"].text());
  if (m == "Target.detachedFromTarget") {
    const std::string target = targets_.target_of_session(p["sessionId"].text());
    if (!target.empty())
      on_target_gone(target);
    return;
  }
  if (m == "Browser.downloadWillBegin")
    return downloads_->on_begin(event, targets_.browser_of_frame_or_first(p["frameId"].text()));
  if (m == "Browser.downloadProgress")
    return downloads_->on_progress(event);

  std::shared_ptr<Browser> browser = targets_.browser_of_session(event.session);
  if (!browser)
    return;
  if (m == "Fetch.requestPaused")
    return on_document_request(browser, event);
  if (m == "Fetch.authRequired") {
    if (auto* handler = browser->client_->request_handler())
      handler->on_auth_required(*browser, p["authChallenge"]["origin"].text(),
                                p["authChallenge"]["realm"].text());
    Json::Value answer;
    answer["requestId"] = p["requestId"].value();
    answer["authChallengeResponse"]["response"] = "CancelAuth";
    pipe_->send(event.session, "Fetch.continueWithAuth", answer);
    return;
  }
  if (m == "Page.frameNavigated")
    return on_frame_navigated(browser, event);
  if (m == "Page.lifecycleEvent")
    return on_lifecycle(browser, event);
  if (m == "Page.javascriptDialogOpening")
    return on_dialog(browser, event);
  if (m == "Runtime.bindingCalled")
    return on_notice(browser, event);
  if (m == "Page.navigatedWithinDocument") {
    FrameInfo info = targets_.frame_info(browser, p["frameId"].text());
    if (info.is_main)
      if (auto* display = browser->client_->display_handler())
        display->on_address_change(*browser, info, p["url"].text());
    return;
  }
  if (m == "Page.frameStartedLoading" || m == "Page.frameStoppedLoading") {
    FrameInfo info = targets_.frame_info(browser, p["frameId"].text());
    if (info.is_main)
      if (auto* load = browser->client_->load_handler())
        load->on_loading_state_change(*browser, m == "Page.frameStartedLoading");
    return;
  }
  if (m == "Page.frameDetached") {
    platform::MutexLock lock(targets_.mutex());
    if (p["reason"].text() != "swap")
      browser->frames_.erase(p["frameId"].text());
    return;
  }
  if (m == "Page.windowOpen") {
    PopupRequest request;
    request.target_url = p["url"].text();
    request.target_name = p["windowName"].text();
    request.user_gesture = p["userGesture"].boolean();
    platform::MutexLock lock(targets_.mutex());
    browser->window_opens_.push_back(request);
    return;
  }
  if (m == "Inspector.targetCrashed") {
    if (auto* handler = browser->client_->request_handler())
      handler->on_render_process_terminated(*browser, "crashed");
    return;
  }
}

void Engine::on_attached(const DevToolsEvent& event) {
  const JsonView p(event.params);
  const std::string session = p["sessionId"].text();
  const std::string type = p["targetInfo"]["type"].text();
  const std::string target = p["targetInfo"]["targetId"].text();
  const std::string opener = p["targetInfo"]["openerId"].text();
  auto run = [this, session] { pipe_->send(session, "Runtime.runIfWaitingForDebugger"); };
  if (type == "iframe" && !event.session.empty()) {
    if (targets_.add_frame_session(event.session, session, target))
      setup_session(session, true, run);
    else
      run();
    return;
  }
  // The developer tools' page is no page to Chromium; it is attached only once its
  // browser has claimed it.
  const bool tools_page = type == "other" && [&] {
    platform::MutexLock lock(targets_.mutex());
    return targets_.browser_with_target_locked(target) != nullptr;
  }();
  if ((type != "page" && !tools_page) || !event.session.empty())
    return run();

  const EngineTargets::AttachRoute route = targets_.route_attached(target, session, opener);
  if (route.kind == EngineTargets::AttachRoute::Kind::kPending)
    return;  // claimed by its browser once that knows the target
  if (route.kind == EngineTargets::AttachRoute::Kind::kIgnore)
    return run();
  const std::shared_ptr<Browser>& browser = route.browser;
  // A pop-up in a process of its own has no renderer before it runs, and the renderer's
  // commands are answered only once it has one: it runs right after its setup, which
  // reaches the renderer first.
  if (browser->popup_)
    setup_session(session, false, run);
  else
    setup_session(session, true, [this, browser] { begin_browser(browser); });
}

void Engine::setup_session(const std::string& session, bool fence, std::function<void()> done) {
  struct Step {
    const char* method;
    Json::Value params;
  };
  std::vector<Step> steps;
  steps.push_back({"Page.enable", {}});
  Json::Value lifecycle;
  lifecycle["enabled"] = true;
  steps.push_back({"Page.setLifecycleEventsEnabled", lifecycle});
  steps.push_back({"Runtime.enable", {}});
  Json::Value binding;
  binding["name"] = kNoticeBinding;
  steps.push_back({"Runtime.addBinding", binding});
  Json::Value calls;
  calls["name"] = std::string(kCallBinding);
  steps.push_back({"Runtime.addBinding", calls});
  Json::Value script;
  // Blank documents decide on the extensions by the platform's origin as it is now.
  auto injected = build_injected_script(extensions_, platform_origin());
  script["source"] =
      std::string(kNoticeScript) + (injected.ok() ? injected.value() : injected_script_);
  steps.push_back({"Page.addScriptToEvaluateOnNewDocument", script});
  steps.push_back({"Page.setBypassCSP", lifecycle});
  steps.push_back({"Fetch.enable", fetch_patterns()});
  Json::Value attach;
  attach["autoAttach"] = true;
  attach["waitForDebuggerOnStart"] = true;
  attach["flatten"] = true;
  Json::Value iframes;
  iframes["type"] = "iframe";
  attach["filter"].append(iframes);
  Json::Value workers;  // the shared-memory calls' own, and the page's
  workers["type"] = "worker";
  attach["filter"].append(workers);
  steps.push_back({"Target.setAutoAttach", attach});
  if (!fence) {
    for (auto& step : steps)
      pipe_->send(session, step.method, step.params);
    return done();
  }
  // The last reply is the fence: the page may run only once all of this is in place.
  auto remaining = std::make_shared<std::atomic<int>>(static_cast<int>(steps.size()));
  auto finish = std::make_shared<std::function<void()>>(std::move(done));
  for (auto& step : steps)
    pipe_->send(session, step.method, step.params,
                [this, remaining, finish](const Json::Value&, const Error*) {
                  if (--*remaining == 0)
                    ui_->post([finish] { (*finish)(); });
                });
}

void Engine::begin_browser(const std::shared_ptr<Browser>& browser) {
  std::string session;
  std::string url;
  {
    platform::MutexLock lock(targets_.mutex());
    session = browser->session_;
    url = browser->start_url_;
  }
  pipe_->send(session, "Runtime.runIfWaitingForDebugger");
  report_created(browser);
  place_app_window(browser);
  if (!url.empty()) {
    Json::Value params;
    params["url"] = url;
    navigate(browser, session, params);
  }
  std::function<void()> begun;
  {
    platform::MutexLock lock(targets_.mutex());
    begun = std::exchange(browser->on_begun_, nullptr);
  }
  if (begun)
    begun();
}

void Engine::report_created(const std::shared_ptr<Browser>& browser) {
  {
    platform::MutexLock lock(targets_.mutex());
    if (browser->created_ || browser->closed_)
      return;
    browser->created_ = true;
  }
  if (auto* life = browser->client_->life_span_handler())
    life->on_after_created(*browser);
}

void Engine::on_document_request(const std::shared_ptr<Browser>& browser,
                                 const DevToolsEvent& event) {
  const JsonView p(event.params);
  if (p.has("responseStatusCode") || p.has("responseErrorReason"))
    return on_document_response(browser, event);
  bool undecided;
  {
    platform::MutexLock lock(targets_.mutex());
    undecided = browser->popup_ && !browser->popup_decided_;
  }
  std::shared_ptr<Browser> owner = browser;
  if (undecided) {
    owner = decide_popup(browser, event);
    if (!owner)
      return;
  }
  on_document_request_of(owner, event);
}

void Engine::on_document_request_of(const std::shared_ptr<Browser>& browser,
                                    const DevToolsEvent& event) {
  const JsonView p(event.params);
  const std::string url = p["request"]["url"].text();
  Json::Value answer;
  answer["requestId"] = p["requestId"].value();
  std::string html;
  {
    platform::MutexLock lock(targets_.mutex());
    auto it = browser->strings_.find(url);
    if (it != browser->strings_.end()) {
      html = it->second;
      browser->strings_.erase(it);
    }
  }
  if (!html.empty()) {
    answer["responseCode"] = 200;
    Json::Value type;
    type["name"] = "Content-Type";
    type["value"] = "text/html; charset=utf-8";
    answer["responseHeaders"].append(type);
    answer["body"] = text::base64_encode(html);
    pipe_->send(event.session, "Fetch.fulfillRequest", answer);
    return;
  }
  auto* request = browser->client_->request_handler();
  const bool veto =
      request && request->on_before_browse(
                     *browser, targets_.frame_info(browser, p["frameId"].text()), url, false);
  {
    // A new load of the frame: its failure is yet to be reported (a vetoed one has none).
    platform::MutexLock lock(targets_.mutex());
    auto& record = targets_.frame_record_locked(*browser, p["frameId"].text(), event.session);
    record.error_reported = veto;
    record.loading_url = url;
  }
  if (veto) {
    // No content: the frame stays where it was and the server never sees the request.
    answer["responseCode"] = 204;
    pipe_->send(event.session, "Fetch.fulfillRequest", answer);
    return;
  }
  pipe_->send(event.session, "Fetch.continueRequest", answer);
}

std::shared_ptr<Browser> Engine::decide_popup(const std::shared_ptr<Browser>& popup,
                                              const DevToolsEvent& event) {
  const std::string url = JsonView(event.params)["request"]["url"].text();
  std::shared_ptr<Browser> opener;
  PopupRequest request;
  request.target_url = url;
  {
    platform::MutexLock lock(targets_.mutex());
    popup->popup_decided_ = true;
    opener = targets_.browser_with_target_locked(popup->opener_target_);
    if (opener) {
      auto& opens = opener->window_opens_;
      auto it = std::find_if(opens.begin(), opens.end(),
                             [&](const PopupRequest& r) { return r.target_url == url; });
      if (it != opens.end()) {
        request = *it;
        opens.erase(it);
      }
    }
  }
  bool refused = false;
  if (opener)
    if (auto* life = opener->client_->life_span_handler())
      refused = life->on_before_popup(*opener, opener->main_frame(), request);
  if (refused) {
    Json::Value fail;
    fail["requestId"] = JsonView(event.params)["requestId"].value();
    fail["errorReason"] = "BlockedByClient";
    pipe_->send(event.session, "Fetch.failRequest", fail);
    Json::Value close;
    close["targetId"] = targets_.drop(popup);
    pipe_->send("", "Target.closeTarget", close);
    return nullptr;
  }
  std::shared_ptr<Browser> host;
  if (opener)
    if (auto* life = opener->client_->life_span_handler())
      host = life->on_new_window(*opener, request);
  if (host)
    if (auto adopted = adopt_popup(popup, host)) {
      report_created(adopted);
      return adopted;
    }
  make_window(popup, win::kNoWindow, win::Rect{});
  report_created(popup);
  return popup;
}

std::shared_ptr<Browser> Engine::adopt_popup(const std::shared_ptr<Browser>& popup,
                                             const std::shared_ptr<Browser>& host) {
  const std::optional<std::string> own_target = targets_.adopt(popup, host);
  if (!own_target)
    return nullptr;
  if (!own_target->empty()) {
    Json::Value close;
    close["targetId"] = *own_target;
    pipe_->send("", "Target.closeTarget", close);
  }
  return host;
}

void Engine::on_frame_navigated(const std::shared_ptr<Browser>& browser,
                                const DevToolsEvent& event) {
  const JsonView frame = JsonView(event.params)["frame"];
  const std::string unreachable = frame["unreachableUrl"].text();
  FrameInfo info;
  bool report = false;
  {
    platform::MutexLock lock(targets_.mutex());
    auto& record = targets_.frame_record_locked(*browser, frame["id"].text(), event.session);
    record.error_page = !unreachable.empty();
    info = targets_.info_locked(record);
    if (!unreachable.empty())
      info.url = unreachable;
    if (info.is_main) {
      if (record.url != "about:blank")
        browser->navigated_ = true;
      if (!record.error_page)
        browser->has_document_ = true;
    }
    report = browser->navigated_ && !record.error_page && browser->created_;
  }
  if (info.is_main)
    rewatch_notices(event.session);
  if (!report)
    return;
  if (info.is_main)
    if (auto* display = browser->client_->display_handler())
      display->on_address_change(*browser, info, info.url);
  if (auto* load = browser->client_->load_handler())
    load->on_load_start(*browser, info);
}

void Engine::on_lifecycle(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event) {
  const std::string name = JsonView(event.params)["name"].text();
  if (name == "DOMContentLoaded") {
    if (targets_.frame_info(browser, JsonView(event.params)["frameId"].text()).is_main)
      rewatch_notices(event.session);
    return;
  }
  if (name != "load")
    return;
  FrameInfo info;
  int status = 0;
  {
    platform::MutexLock lock(targets_.mutex());
    auto& record = targets_.frame_record_locked(*browser, JsonView(event.params)["frameId"].text(),
                                                event.session);
    if (record.error_page || !browser->navigated_ || !browser->created_)
      return;
    info = targets_.info_locked(record);
    status = record.http_status;
  }
  if (auto* load = browser->client_->load_handler())
    load->on_load_end(*browser, info, status);
}

void Engine::on_document_response(const std::shared_ptr<Browser>& browser,
                                  const DevToolsEvent& event) {
  const JsonView p(event.params);
  const std::string frame_id = p["frameId"].text();
  const std::string reason = p["responseErrorReason"].text();
  bool report = !reason.empty();
  {
    platform::MutexLock lock(targets_.mutex());
    auto& record = targets_.frame_record_locked(*browser, frame_id, event.session);
    if (reason.empty())
      record.http_status = p["responseStatusCode"].integer();
    // The interception names failures coarsely; the reply to the host's own navigation
    // has Chromium's precise error.
    if (reason == "Failed" && record.navigation_pending)
      report = false;
  }
  const std::string url = p["request"]["url"].text();
  std::optional<Json::Value> isolated;
  if (settings_.shared_memory_calls && same_origin(url, platform_origin()))
    isolated = isolated_response_headers(event.params, settings_.whole_page_limit);
  if (isolated)
    isolate_document(browser, event.session, event.params, std::move(*isolated));
  else
    continue_request(event.session, p["requestId"].value());
  if (report)
    report_load_error(browser, frame_id, fetch_error_text(reason), url);
}

void Engine::continue_request(const std::string& session, const Json::Value& request_id) {
  Json::Value answer;
  answer["requestId"] = request_id;
  pipe_->send(session, "Fetch.continueRequest", answer);
}

void Engine::isolate_document(const std::shared_ptr<Browser>& browser, const std::string& session,
                              const Json::Value& paused, Json::Value headers) {
  // The page goes on whole, with its body as it came and the server's status and headers,
  // and the isolation header beside them.
  const JsonView response(paused);
  Json::Value answer;
  answer["requestId"] = response["requestId"].value();
  answer["responseCode"] = response["responseStatusCode"].integer(200);
  if (!response["responseStatusText"].text().empty())
    answer["responsePhrase"] = response["responseStatusText"].text();
  answer["responseHeaders"] = std::move(headers);
  const std::string url = response["request"]["url"].text();
  Json::Value grant;
  for (const char* permission : kLocalNetworkPermissions)
    grant["permissions"].append(permission);
  grant["origin"] = url_origin(url);
  pipe_->send("", "Browser.grantPermissions", grant);
  std::weak_ptr<Browser> weak = browser;
  const std::string frame_id = response["frameId"].text();
  give_page_whole(*pipe_, session, std::move(answer), settings_.whole_page_limit,
                  [this, weak, frame_id, url] {
                    // Told before the request fails, so that Chromium's own report of it
                    // comes second.
                    ui_->post([this, weak, frame_id, url] {
                      if (auto live = weak.lock())
                        report_load_error(live, frame_id, kPageTooLargeError, url);
                    });
                  });
}

void Engine::report_load_error(const std::shared_ptr<Browser>& browser, const std::string& frame_id,
                               const std::string& error_text, std::string url) {
  {
    platform::MutexLock lock(targets_.mutex());
    auto it = browser->frames_.find(frame_id);
    if (it == browser->frames_.end() || it->second.error_reported || browser->closed_ ||
        !browser->created_)
      return;
    it->second.error_reported = true;
    if (url.empty())
      url = it->second.loading_url;
  }
  FrameInfo info = targets_.frame_info(browser, frame_id);
  if (auto* load = browser->client_->load_handler())
    load->on_load_error(*browser, info, net_error_code(error_text), error_text, url);
}

void Engine::navigate(const std::shared_ptr<Browser>& browser, const std::string& session,
                      Json::Value params) {
  const std::string url = params["url"].asString();  // the host's own
  std::uint64_t navigation = 0;
  {
    platform::MutexLock lock(targets_.mutex());
    auto it = browser->frames_.find(params.isMember("frameId") ? params["frameId"].asString()
                                                               : browser->target_id_);
    if (it != browser->frames_.end()) {
      it->second.error_reported = false;
      it->second.loading_url = url;
      navigation = ++it->second.navigation;
      it->second.navigation_pending = true;
    }
  }
  // A load that fails before any request leaves (an unsafe port, say) is known only from
  // the reply.
  std::weak_ptr<Browser> weak = browser;
  pipe_->send(session, "Page.navigate", std::move(params),
              [this, weak, url, navigation](const Json::Value& result, const Error*) {
                const std::string text = JsonView(result)["errorText"].text();
                const std::string frame_id = JsonView(result)["frameId"].text();
                ui_->post([this, weak, text, frame_id, url, navigation] {
                  auto live = weak.lock();
                  if (!live)
                    return;
                  {
                    // A later navigation of the frame has the say.
                    platform::MutexLock lock(targets_.mutex());
                    auto it = live->frames_.find(frame_id);
                    if (it == live->frames_.end() || it->second.navigation != navigation)
                      return;
                    it->second.navigation_pending = false;
                  }
                  if (!text.empty())
                    report_load_error(live, frame_id, text, url);
                });
              });
}

void Engine::on_notice(const std::shared_ptr<Browser>& browser, const DevToolsEvent& event) {
  const JsonView p(event.params);
  if (p["name"].text() != kNoticeBinding)
    return;
  std::string frame_id;
  {
    platform::MutexLock lock(targets_.mutex());
    const int context_id = p["executionContextId"].integer(-1);
    for (const auto& [id, record] : browser->frames_)
      if (record.context_id == context_id && record.session == event.session)
        frame_id = id;
  }
  // A script context that is no frame's document (an isolated world, a context already
  // gone) sends nothing the host reads.
  if (frame_id.empty())
    return;
  const std::optional<PageNotice> notice = read_page_notice(p["payload"].text());
  if (!notice)
    return;
  FrameInfo frame = targets_.frame_info(browser, frame_id);
  switch (notice->kind) {
    case PageNotice::Kind::kClose: {
      if (!frame.is_main)
        return;
      auto* life = browser->client_->life_span_handler();
      if (!life || !life->on_window_closing(*browser))
        browser->close(false);
      return;
    }
    case PageNotice::Kind::kTitle:
      if (!frame.is_main)
        return;
      if (auto* display = browser->client_->display_handler())
        display->on_title_change(*browser, notice->title);
      return;
    case PageNotice::Kind::kMenu:
      on_context_menu(browser, frame, notice->menu);
      return;
  }
}

void Engine::on_target_gone(const std::string& target_id) {
  EngineTargets::Gone gone = targets_.remove_target(target_id);
  if (!gone.browser)
    return;
  // Its workers went with it.
  bridge_->forget_workers_of(gone.sessions);
  if (gone.report)
    if (auto* life = gone.browser->client_->life_span_handler())
      life->on_before_close(*gone.browser);
  if (gone.window != win::kNoWindow)
    // A window its host destroyed already needs no destroying.
    (void)win::destroy_window(gone.window);
}

// -- helpers ---------------------------------------------------------------------------

void Engine::rewatch_notices(const std::string& session) {
  // The main frame's document may have kept its window (see kNoticeScript); once at the
  // commit and once when it is parsed, in case the first run came before the document.
  Json::Value params;
  params["expression"] = kNoticeRewatch;
  pipe_->send(session, "Runtime.evaluate", params);
}

}  // namespace platform::web

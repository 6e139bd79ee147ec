// The engine's windows (platform::win windows of the browsers, the headed engine's
// chromeless window over its host), the developer tools, and the renderer side's hooks.
#include <fstream>

#include "platform/thread_check.h"
#include "platform/web/engine.h"
#include "platform/web/errors.h"
#include "platform/web/json_view.h"
#include "platform/win/windows.h"

namespace platform::web {
namespace {

constexpr const char* kBrowserWindowClass = "AtelionBrowser";

// The window's rectangle on the screen: its own rectangle moved by each parent's origin.
win::Rect screen_rect(win::Hwnd hwnd) {
  win::Rect rect = win::get_window_rect(hwnd);
  for (win::Hwnd parent = win::get_parent(hwnd); parent != win::kNoWindow;
       parent = win::get_parent(parent)) {
    win::Rect outer = win::get_window_rect(parent);
    rect.left += outer.left;
    rect.right += outer.left;
    rect.top += outer.top;
    rect.bottom += outer.top;
  }
  return rect;
}

}  // namespace

void Engine::make_window(const std::shared_ptr<Browser>& browser, win::Hwnd parent,
                         const win::Rect& rect) {
  ATELION_CHECK_ON_THREAD(on_ui_thread());  // the windows belong to the UI thread
  win::CreateParams params;
  params.class_name = kBrowserWindowClass;
  params.rect = rect;
  if (parent != win::kNoWindow) {
    params.style = win::WS_CHILD | win::WS_VISIBLE;
    params.parent = parent;
  } else {
    params.style = win::WS_POPUP | win::WS_VISIBLE;
    params.owner = parent;
  }
  auto made = win::create_window(
      params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  if (!made.ok())
    return;  // no desktop: the browser works without a window of its own
  platform::MutexLock lock(targets_.mutex());
  browser->window_ = made.value();
}

void Engine::place_app_window(const std::shared_ptr<Browser>& browser) {
  std::string target;
  win::Hwnd window;
  {
    platform::MutexLock lock(targets_.mutex());
    if (!browser->app_window_ || browser->closed_)
      return;
    target = browser->target_id_;
    window = browser->window_;
  }
  if (window == win::kNoWindow)
    return;
  win::Rect rect = screen_rect(window);
  if (rect.width() <= 0 || rect.height() <= 0)
    return;
  Json::Value ask;
  ask["targetId"] = target;
  // Replies run on the reader thread: send, never call, from there.
  pipe_->send("", "Browser.getWindowForTarget", ask,
              [this, rect](const Json::Value& result, const Error* error) {
                if (error)
                  return;
                Json::Value bounds;
                bounds["windowId"] = result["windowId"];
                bounds["bounds"]["left"] = rect.left;
                bounds["bounds"]["top"] = rect.top;
                bounds["bounds"]["width"] = rect.width();
                bounds["bounds"]["height"] = rect.height();
                pipe_->send("", "Browser.setWindowBounds", bounds);
              });
}

Result<std::shared_ptr<Browser>> Engine::open_dev_tools(Browser& inspected,
                                                        const BrowserSettings& settings, int x,
                                                        int y) {
  if (!settings.client)
    return Error{kErrorNoBrowser, "a browser needs a client"};
  std::string target;
  std::string inspected_session;
  {
    platform::MutexLock lock(targets_.mutex());
    if (inspected.closed_ || inspected.target_id_.empty())
      return Error{kErrorNoBrowser, "the browser is closed or not yet created"};
    target = inspected.target_id_;
    inspected_session = inspected.session_;
  }
  // Chromium's own tools page, which reaches the page inside Chromium: no debugging port.
  std::shared_ptr<Browser> tools =
      pipe_->closed() ? nullptr : targets_.add_tools_browser(settings.client);
  if (!tools)
    return Error{kErrorEngineGone, "the browser engine has ended"};
  {
    platform::MutexLock lock(targets_.mutex());
    tools->on_begun_ = [this, weak = std::weak_ptr<Browser>(tools), inspected_session, x, y] {
      if (std::shared_ptr<Browser> begun = weak.lock())
        inspect_element(begun, inspected_session, x, y);
    };
  }
  ui_->post([this, tools, parent = settings.parent, rect = settings.rect] {
    make_window(tools, parent, rect);
  });
  targets_.mark_target_pending(tools);
  Json::Value params;
  params["targetId"] = target;
  params["panelId"] = "elements";
  pipe_->send("", "Target.openDevTools", params,
              [this, tools](const Json::Value& result, const Error* error) {
                if (error)
                  return;
                std::string page = JsonView(result)["targetId"].text();
                ui_->post([this, tools, page] {
                  claim_target(tools, page);
                  // Chromium does not attach the tools' page by itself.
                  Json::Value attach;
                  attach["targetId"] = page;
                  attach["flatten"] = true;
                  pipe_->send("", "Target.attachToTarget", attach);
                });
              });
  return tools;
}

namespace {

// In the tools' page: once its elements panel shows the inspected page's document (it
// has selected its first element), its overlay of that page goes into inspect mode (the
// DevTools protocol's Overlay.setInspectMode), so that the next click in the page selects
// the element under it. Earlier, the panel's own first selection would replace that one.
// `WAIT_MS` first: a panel slow to settle may select its own element once more after the
// first click, and the click given again a moment later wins.
constexpr char kInspectModeScript[] = R"js((async () => {
  await new Promise(done => setTimeout(done, WAIT_MS));
  const SDK = await import('./core/sdk/sdk.js');
  const UI = await import('./ui/legacy/legacy.js');
  for (let tries = 0; tries < 600; ++tries) {
    const shown = UI.Context.Context.instance().flavor(SDK.DOMModel.DOMNode);
    const page = shown && shown.domModel().target();
    const overlay = page && page.model(SDK.OverlayModel.OverlayModel);
    if (overlay) {
      await overlay.setInspectMode('searchForNode');
      return true;
    }
    await new Promise(done => setTimeout(done, 50));
  }
  return false;
})())js";

}  // namespace

void Engine::inspect_element(const std::shared_ptr<Browser>& tools,
                             const std::string& inspected_session, int x, int y) {
  std::string session;
  {
    platform::MutexLock lock(targets_.mutex());
    session = tools->session_;
  }
  send_inspect_click(session, inspected_session, x, y, /*again=*/1);
}

void Engine::send_inspect_click(const std::string& session, const std::string& inspected_session,
                                int x, int y, int again) {
  std::string script = kInspectModeScript;
  const std::string wait_mark = "WAIT_MS";
  script.replace(script.find(wait_mark), wait_mark.size(), again > 0 ? "0" : "1000");
  Json::Value ask;
  ask["expression"] = script;
  ask["awaitPromise"] = true;
  ask["returnByValue"] = true;
  // Replies run on the reader thread: send, never call, from there.
  pipe_->send(session, "Runtime.evaluate", ask,
              [this, session, inspected_session, x, y, again](const Json::Value& result,
                                                              const Error* error) {
                if (error || !JsonView(result)["result"]["value"].boolean())
                  return;
                for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
                  Json::Value click;
                  click["type"] = type;
                  click["x"] = x;
                  click["y"] = y;
                  click["button"] = std::string(type) == "mouseMoved" ? "none" : "left";
                  click["clickCount"] = 1;
                  pipe_->send(inspected_session, "Input.dispatchMouseEvent", click);
                }
                if (again > 0)
                  send_inspect_click(session, inspected_session, x, y, again - 1);
              });
}

void Engine::report_context(const DevToolsEvent& event) {
  ATELION_CHECK_ON_THREAD(on_renderer_thread());
  const JsonView context = JsonView(event.params)["context"];
  std::shared_ptr<Browser> browser;
  FrameInfo info;
  {
    platform::MutexLock lock(targets_.mutex());
    browser = targets_.browser_of_session_locked(event.session);
    if (!browser || browser->closed_)
      return;
    auto it = browser->frames_.find(context["auxData"]["frameId"].text());
    if (it == browser->frames_.end())
      return;
    info = targets_.info_locked(it->second);
  }
  const bool extensions =
      browser->offers_extensions_to(context["origin"].text(), platform_origin());
  settings_.render_process_handler->on_context_created(*browser, info, extensions);
}

bool Engine::route_process_message(Browser* target_browser, ProcessId target,
                                   ProcessMessage message) {
  std::shared_ptr<Browser> browser = targets_.live_browser(target_browser);
  if (!browser)
    return false;
  if (target == ProcessId::kRenderer) {
    auto* render = settings_.render_process_handler;
    if (!render)
      return true;  // nobody listens on the renderer side
    renderer_->post([render, browser, message = std::move(message)] {
      // A message no handler takes is dropped, as the engine drops it.
      (void)render->on_process_message_received(*browser, ProcessId::kBrowser, message);
    });
  } else {
    ui_->post([browser, message = std::move(message)] {
      // A message no handler takes is dropped, as the engine drops it.
      (void)browser->client_->on_process_message_received(*browser, ProcessId::kRenderer, message);
    });
  }
  return true;
}

}  // namespace platform::web

#include "client/mainframe/atelion_view.h"

#include <cstdlib>
#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/app/running_transfers.h"
#include "client/mainframe/atelion_doc.h"
#include "client/mainframe/browser/early_engine.h"
#include "client/mainframe/browser/engine_settings.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/web/extension.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;

namespace {

// How long each look at what other threads send waits while the page's calls end.
constexpr int kServeSliceMs = 50;

}  // namespace

CAtelionView::CAtelionView(CAtelionApp& app, CAtelionDoc& doc, CEarlyEngine* pEarlyEngine)
    : m_app(app), m_doc(doc), m_pEarlyEngine(pEarlyEngine) {}

CAtelionView::~CAtelionView() {
  ShutDownBrowser();
}

platform::Result<void> CAtelionView::Create(win::Hwnd hFrame, const win::Rect& rect) {
  win::CreateParams params;
  params.class_name = "AtelionView";
  params.style = win::WS_CHILD | win::WS_VISIBLE;
  params.parent = hFrame;
  params.rect = rect;
  auto made = create(params, kViewWindowId);
  if (!made.ok())
    return made;
  if (OnCreate() != 0) {
    // A window that is gone already needs no destroying.
    (void)destroy();
    return platform::Error{mainframe::kErrorWindowNotCreated, "the view could not be created"};
  }
  return platform::Success{};
}

int CAtelionView::OnCreate() {
  // The grey of the start, until the page sets its theme (ApplyThemeColors).
  const ui::Colour grey = ui::rgb(81, 81, 81);
  const ui::Colour white = ui::rgb(255, 255, 255);
  ui::visual_manager().set_custom_colours(
      ui::CustomColours{grey, grey, white, ui::darker(white, 10)});
  if (!m_pEarlyEngine)
    m_ownWebApp = std::make_unique<CWebClientApp>(m_app);
  if (m_pEarlyEngine) {
    web::EngineSettings settings = MakeEngineSettings(m_app);
    settings.render_process_handler = GetWebApp();
    m_engine = m_pEarlyEngine->Take(settings);
    if (m_engine) {
      m_engine->set_platform_origin(settings.platform_origin);
      WatchBrowserEnd();
      return 0;
    }
  }
  // A failed start leaves the view empty, and the main frame tells the user why.
  (void)StartEngine();
  return 0;
}

bool CAtelionView::StartEngine() {
  web::EngineSettings settings = MakeEngineSettings(m_app);
  settings.render_process_handler = GetWebApp();
  auto engine = web::Engine::start(std::move(settings));
  if (!engine.ok()) {
    m_strEngineFailure = engine.error().message;
    return false;
  }
  m_strEngineFailure.clear();
  m_engine = std::move(engine).value();
  WatchBrowserEnd();
  return true;
}

void CAtelionView::WatchBrowserEnd() {
  m_engine->on_browser_ended([view = hwnd()](const std::string&) {
    // A view gone meanwhile has no engine left to start again.
    (void)win::post_message(view, mainframe::WM_BROWSER_ENDED, 0, 0);
  });
}

void CAtelionView::OnInitialUpdate() {
  MakeMainBrowser(!m_app.m_strStartUrl.empty() ? m_app.m_strStartUrl
                                               : m_app.Session().m_strHomeUrl);
}

void CAtelionView::MakeMainBrowser(const std::string& url) {
  if (m_client)
    m_formerClients.push_back(std::move(m_client));
  m_client = std::make_unique<CWebClient>(m_app);
  if (!m_engine)
    return;
  m_client->OnMainBrowserClosed([view = hwnd()] {
    // A view gone meanwhile makes no browser again.
    (void)win::post_message(view, mainframe::WM_MAIN_BROWSER_CLOSED, 0, 0);
  });
  web::BrowserSettings settings;
  settings.parent = hwnd();
  settings.rect = client_rect();
  settings.url = url;
  settings.client = m_client.get();
  auto browser = m_engine->create_browser(settings);
  if (browser.ok())
    m_browser = std::move(browser).value();
}

void CAtelionView::OnMainBrowserClosed() {
  // The view closes it itself only when it shuts down; any other close (the engine's, at a
  // page's request that went past the refusal) leaves the window without its page.
  if (m_bShuttingDown || !m_engine || !m_engine->running())
    return;
  MakeMainBrowser(m_app.Session().m_strHomeUrl);
}

void CAtelionView::OnBrowserEnded() {
  if (m_bShuttingDown || !m_engine || m_engine->running())
    return;
  // The pages went with Chromium: whatever they still ask is refused.
  m_engine->refuse_calls(mainframe::kClosingCallText);
  if (m_engine->calls_running()) {
    // A call of a page that went (a transfer, say) ends by itself, and may need this thread
    // meanwhile; the engine's threads are joined only after that.
    win::set_timer(hwnd(), mainframe::IDT_ENGINE_RESTART, mainframe::kEngineRestartPeriodMs);
    return;
  }
  win::kill_timer(hwnd(), mainframe::IDT_ENGINE_RESTART);
  RestartEngine();
}

void CAtelionView::RestartEngine() {
  std::string reason = m_engine->ended_reason();
  // The page windows' browsers went with it.
  if (m_engineEnded)
    m_engineEnded();
  m_bShuttingDown = true;
  m_browser.reset();
  m_engine.reset();
  m_formerClients.clear();
  m_keptClients.clear();
  m_bShuttingDown = false;
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(m_restarts, [&](auto at) { return now - at > kBrowserRestartWindow; });
  if (static_cast<int>(m_restarts.size()) < kBrowserRestartsMax) {
    m_restarts.push_back(now);
    if (StartEngine()) {
      MakeMainBrowser(m_app.Session().m_strHomeUrl);
      return;
    }
    reason = m_strEngineFailure;
  }
  m_strEngineFailure = reason.empty() ? std::string("Chromium ended") : reason;
  // The main frame tells the user and closes.
  (void)win::post_message(m_app.m_hMainWnd, mainframe::WM_BROWSER_FAILED, 0, 0);
}

CWebClientApp* CAtelionView::GetWebApp() const {
  if (m_ownWebApp)
    return m_ownWebApp.get();
  return m_pEarlyEngine ? &m_pEarlyEngine->WebApp() : nullptr;
}

std::shared_ptr<web::Browser> CAtelionView::GetBrowser() const {
  if (!m_client || !m_client->GetBrowser())
    return nullptr;
  return m_browser;
}

void CAtelionView::KeepBrowserClient(std::shared_ptr<web::BrowserClient> client) {
  m_keptClients.push_back(std::move(client));
}

void CAtelionView::ExecuteJavaScript(const std::string& strScript) {
  auto browser = GetBrowser();
  if (!browser)
    return;
  std::int64_t frame = 0;
  if (m_app.m_nScriptFrameId != 0 && browser->frame(m_app.m_nScriptFrameId))
    frame = m_app.m_nScriptFrameId;
  browser->execute_javascript(strScript, frame);
}

void CAtelionView::EndPageCalls() {
  if (m_engine)
    m_engine->refuse_calls(mainframe::kClosingCallText);
  RunningTransfers().StopAll();
}

bool CAtelionView::PageCallsRunning() const {
  return m_engine && m_engine->calls_running();
}

void CAtelionView::ShutDownBrowser() {
  m_bShuttingDown = true;
  if (!m_engine) {
    RunningTransfers().Allow();
    return;
  }
  EndPageCalls();
  // A call that runs may wait for this thread (a request to the main window): it is served
  // meanwhile, refused by the closing frame.
  const auto deadline = std::chrono::steady_clock::now() + kPageCallsEndTimeoutMs;
  while (m_engine->calls_running() && std::chrono::steady_clock::now() < deadline)
    win::serve_sent_messages(kServeSliceMs);
  for (const auto& browser : m_engine->browsers())
    browser->close(false);
  if (m_client)
    // Browsers still open then are ended with the engine just below.
    (void)m_client->WaitUntilAllClosed(kBrowserCloseTimeoutMs);
  m_engine.reset();
  m_browser.reset();
  m_formerClients.clear();
  m_keptClients.clear();
  // Nothing of a page runs any more.
  RunningTransfers().Allow();
}

void CAtelionView::FitBrowser() {
  if (auto browser = GetBrowser())
    browser->set_bounds(client_rect());
}

void CAtelionView::on_paint(ui::Canvas&) {
  // The browser's window covers the view.
}

bool CAtelionView::on_erase_background(ui::Canvas&) {
  return false;
}

win::LResult CAtelionView::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_SIZE: {
      win::LResult result = Window::window_proc(message, wparam, lparam);
      FitBrowser();
      return result;
    }
    case win::WM_ERASEBKGND:
      return 1;
    case mainframe::WM_FIT_BROWSER:
      FitBrowser();
      return 0;
    case mainframe::WM_BROWSER_ENDED:
      OnBrowserEnded();
      return 0;
    case mainframe::WM_MAIN_BROWSER_CLOSED:
      OnMainBrowserClosed();
      return 0;
    case win::WM_TIMER:
      if (wparam == mainframe::IDT_ENGINE_RESTART) {
        OnBrowserEnded();
        return 0;
      }
      return Window::window_proc(message, wparam, lparam);
    case mainframe::WM_SET_DOC_TITLE: {
      // lParam points at a text; it is taken only from a sender on the view's own
      // thread, since a number sent by another process is no address here.
      if (lparam != 0 && !win::in_send_message()) {
        const auto* title = reinterpret_cast<const std::string*>(lparam);
        if (!title->empty())
          m_doc.SetTitle(*title);
      }
      return 0;
    }
    default:
      return Window::window_proc(message, wparam, lparam);
  }
}

#include "client/mainframe/atelion_view.h"

#include <cstdlib>
#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/mainframe/atelion_doc.h"
#include "client/mainframe/early_engine.h"
#include "client/mainframe/mainframe_ids.h"
#include "platform/profile/profile.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/web/extension.h"

namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;

namespace {

constexpr const char* kDefaultEncoding = "GB2312";
constexpr const char* kLocale = "zh-CN";
constexpr const char* kRemoteDebuggingKey = "RemoteDebugging";

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string(value) == "1";
}

}  // namespace

web::EngineSettings MakeEngineSettings(const CAtelionApp& app) {
  return MakeEngineSettings(app, app.m_strCacheDir);
}

web::EngineSettings MakeEngineSettings(const CAtelionApp& app, const std::string& strCacheDir) {
  web::EngineSettings settings;
  settings.cache_path = strCacheDir;
  // The engine's log would lie in "Logs" below the cache; logging itself stays off.
  std::error_code ec;
  std::filesystem::create_directories(settings.cache_path / "Logs", ec);
  settings.locale = kLocale;
  settings.default_encoding = kDefaultEncoding;
  settings.platform_host = web::url_host(app.m_strHomeUrl);
  // Only the installation's own copy may open the port: it hands the logged-in browser
  // to any local process.
  settings.remote_debugging =
      platform::profile::get_int(app.ProgramIniPath(), "Setting", kRemoteDebuggingKey, 0) == 1;
  const char* display = std::getenv("DISPLAY");
  settings.headless =
      !(EnvironmentFlag("ATELION_BROWSER_HEADED") && display != nullptr && *display != '\0');
  settings.containment = EnvironmentFlag("ATELION_BROWSER_CONTAINMENT");
  // The main browser is the first: its page need not wait for a renderer of its own.
  settings.first_browser_in_start_tab = true;
  return settings;
}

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
  web::EngineSettings settings = MakeEngineSettings(m_app);
  if (m_pEarlyEngine) {
    settings.render_process_handler = &m_pEarlyEngine->WebApp();
  } else {
    m_ownWebApp = std::make_unique<CWebClientApp>(m_app);
    settings.render_process_handler = m_ownWebApp.get();
  }
  if (m_pEarlyEngine)
    m_engine = m_pEarlyEngine->Take(settings);
  if (m_engine) {
    m_engine->set_platform_host(settings.platform_host);
    return 0;
  }
  auto engine = web::Engine::start(std::move(settings));
  // A failed start leaves the view empty, and scripts are not run.
  if (engine.ok())
    m_engine = std::move(engine).value();
  return 0;
}

void CAtelionView::OnInitialUpdate() {
  m_client = std::make_unique<CWebClient>(m_app);
  if (!m_engine)
    return;
  web::BrowserSettings settings;
  settings.parent = hwnd();
  settings.rect = client_rect();
  settings.url = !m_app.m_strStartUrl.empty() ? m_app.m_strStartUrl : m_app.m_strHomeUrl;
  settings.client = m_client.get();
  auto browser = m_engine->create_browser(settings);
  if (browser.ok())
    m_browser = std::move(browser).value();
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

void CAtelionView::ShutDownBrowser() {
  if (!m_engine)
    return;
  for (const auto& browser : m_engine->browsers())
    browser->close(false);
  if (m_client)
    // Browsers still open then are ended with the engine just below.
    (void)m_client->WaitUntilAllClosed(kBrowserCloseTimeoutMs);
  m_engine.reset();
  m_browser.reset();
  m_keptClients.clear();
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

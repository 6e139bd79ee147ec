#include "client/mainframe/browser/early_engine.h"

#include "client/app/atelion_app.h"
#include "client/mainframe/browser/engine_settings.h"

namespace web = platform::web;

namespace {

// Two settings start the same engine when Chromium gets the same command line and the
// same profile preferences; the platform's origin can change later.
bool SameEngine(const web::EngineSettings& a, const web::EngineSettings& b) {
  return web::Engine::command_line(a) == web::Engine::command_line(b) &&
         a.default_encoding == b.default_encoding && a.log_file == b.log_file &&
         a.download_staging == b.download_staging && a.dialogs == b.dialogs &&
         a.render_process_handler == b.render_process_handler &&
         a.first_browser_in_start_tab == b.first_browser_in_start_tab;
}

}  // namespace

CEarlyEngine::CEarlyEngine(CAtelionApp& app) : m_app(app), m_webApp(app) {}

CEarlyEngine::~CEarlyEngine() {
  ShutDown();
}

void CEarlyEngine::Begin() {
  if (m_launch)
    return;
  // The settings are loaded by the probe; until then the cache folder is the one
  // loading will give.
  const std::string cache =
      m_app.m_strCacheDir.empty() ? CAtelionApp::GetBrowserCacheFolder() : m_app.m_strCacheDir;
  web::EngineSettings settings = MakeEngineSettings(m_app, cache);
  if (!settings.headless)
    return;
  settings.render_process_handler = &m_webApp;
  auto launch = web::EngineLaunch::begin(std::move(settings));
  // A failed start is the view's to repeat; it leaves the view empty as before.
  if (launch.ok())
    m_launch = std::move(launch).value();
}

void CEarlyEngine::OnSplashShown() {
  // "-clear" empties the cache folder first; the engine starts after that.
  if (m_app.m_bClearCache == 0)
    Begin();
}

void CEarlyEngine::OnBrowserCacheRemoving() {
  // The profile goes with the folder: nothing of this engine is worth a graceful close,
  // and the splash should not wait for one.
  if (m_launch)
    m_launch->cancel();
  m_launch.reset();
}

void CEarlyEngine::OnServerAnswered() {
  Begin();
}

std::unique_ptr<web::Engine> CEarlyEngine::Take(const web::EngineSettings& settings) {
  if (!m_launch)
    return nullptr;
  std::unique_ptr<web::EngineLaunch> launch = std::move(m_launch);
  if (!SameEngine(launch->settings(), settings))
    return nullptr;  // shut down with `launch`
  auto engine = launch->take();
  if (!engine.ok())
    return nullptr;
  return std::move(engine).value();
}

void CEarlyEngine::ShutDown() {
  m_launch.reset();
}

pid_t CEarlyEngine::ProcessId() const {
  return m_launch ? m_launch->process_id() : -1;
}

/*
 * Starts the engine at the first Acquire, hands later callers the same one and ends it when the
 * set of users is empty. A client is built on the running engine, so MakeClient has to follow a
 * successful Acquire and answers nullptr otherwise. Release leads into ShutDown, which can also
 * run with no engine and then just empties the lists.
 */
#include "control/browser/control_engine.h"

#include <cstdlib>

#include "platform/web/origin.h"

namespace control {
namespace {

namespace web = platform::web;

// Only the exact text "1" switches a flag on; unset, empty, "true" and "01" all read as off.
bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string(value) == "1";
}

}  // namespace

web::EngineSettings MakeEngineSettings(const std::string& cache_folder,
                                       const std::string& first_address) {
  web::EngineSettings settings;
  settings.cache_path = cache_folder;
  settings.default_encoding.clear();  // the control sets none
  settings.platform_origin = web::url_origin(first_address);
  settings.headless = !(EnvironmentFlag("ATELION_BROWSER_HEADED") && web::display_available());
  settings.containment = EnvironmentFlag("ATELION_BROWSER_CONTAINMENT");
  settings.first_browser_in_start_tab = true;
  return settings;
}

CControlEngine& theEngine() {
  static CControlEngine engine;
  return engine;
}

web::Engine* CControlEngine::Acquire(IFrameOwner* control, const std::string& cache_folder,
                                     const std::string& address) {
  if (!m_engine) {
    web::EngineSettings settings = MakeEngineSettings(cache_folder, address);
    settings.render_process_handler = &m_app;
    auto started = web::Engine::start(std::move(settings));
    if (!started.ok()) {
      // m_engine stays null and the control is not entered as a user, so the next Acquire tries a
      // fresh start.
      m_strFailure = started.error().message;
      return nullptr;
    }
    m_strFailure.clear();
    m_engine = std::move(started).value();
  } else {
    // A later control's page is the platform's too.
    m_engine->set_platform_origin(web::url_origin(address));
  }
  // A set: a control that acquires twice is still gone after one Release.
  m_users.insert(control);
  return m_engine.get();
}

CWebClient* CControlEngine::MakeClient(platform::win::Hwnd owner) {
  if (!m_engine)
    return nullptr;
  m_clients.push_back(std::make_unique<CWebClient>("", *m_engine));
  m_clients.back()->SetOwnerWindow(owner);
  return m_clients.back().get();
}

void CControlEngine::Release(IFrameOwner* control) {
  m_users.erase(control);
  if (m_users.empty())
    ShutDown();
}

void CControlEngine::ShutDown() {
  m_users.clear();
  if (m_engine) {
    // Every browser is told to close before any wait begins, so they close side by side.
    for (const auto& browser : m_engine->browsers())
      browser->close(true);
    for (const auto& client : m_clients)
      // Browsers still open then are ended with the engine just below.
      (void)client->WaitUntilAllClosed(kBrowserCloseTimeoutMs);
    m_engine.reset();
  }
  m_clients.clear();
}

}  // namespace control

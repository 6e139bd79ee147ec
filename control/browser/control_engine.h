// CControlEngine: the module's one browser engine. The first view that shows a page
// starts it with the control's settings (its cache folder, no default text encoding, the
// platform's origin taken from that address); the views of later controls in the process
// use the same engine, never a second one. It is shut down when the last control that
// used it closes, after the control's windows are gone, and a control made after that
// starts it again.
//
// It keeps every browser client made for a view until the engine has ended, since a
// browser may report to its client until then.
//
// Headless unless ATELION_BROWSER_HEADED=1 and a display is there;
// ATELION_BROWSER_CONTAINMENT=1 keeps every request on loopback (tests), as for the client.
// Thread: the control's UI thread (the host's main thread, which outlives the engine).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/browser/web_client.h"
#include "control/browser/web_client_app.h"
#include "platform/web/engine.h"

namespace control {

class IFrameOwner;

// How long the shut-down waits for the browsers to close before it ends the engine.
inline constexpr std::chrono::milliseconds kBrowserCloseTimeoutMs{5000};

// The settings the control starts the engine with.
platform::web::EngineSettings MakeEngineSettings(const std::string& cache_folder,
                                                 const std::string& first_address);

class CControlEngine {
 public:
  CControlEngine() = default;
  CControlEngine(const CControlEngine&) = delete;
  CControlEngine& operator=(const CControlEngine&) = delete;
  // An engine still running (its host unloaded the module without closing the control)
  // is shut down with the module.
  ~CControlEngine() { ShutDown(); }

  // The running engine, started for `control` when none runs; nullptr when the start
  // failed (the page does not appear; Failure() says why).
  platform::web::Engine* Acquire(IFrameOwner* control, const std::string& cache_folder,
                                 const std::string& address);
  // Why the latest start failed, in Chromium's words; "" after a start that worked.
  const std::string& Failure() const { return m_strFailure; }
  // A client for a view's browser, kept until the engine ends.
  CWebClient* MakeClient(platform::win::Hwnd owner);
  // `control` has closed: when no other control uses the engine, it is shut down.
  void Release(IFrameOwner* control);
  // Closes every browser (bounded wait) and ends the engine.
  void ShutDown();

  platform::web::Engine* engine() const { return m_engine.get(); }
  CWebClientApp& App() { return m_app; }

 private:
  CWebClientApp m_app;                                 // outlives the engine
  std::vector<std::unique_ptr<CWebClient>> m_clients;  // outlive the engine
  std::unique_ptr<platform::web::Engine> m_engine;
  std::set<IFrameOwner*> m_users;
  std::string m_strFailure;
};

CControlEngine& theEngine();

}  // namespace control

// CEarlyEngine: the browser engine started while the splash is up, so that the view
// finds it running when the main window is made and only has to create its browser.
//
// It starts the engine when the splash shows, headless only (a headed engine would show
// its window before the main window exists). Chromium's profile lies in the browser
// cache folder, so the engine is stopped before the probe removes that folder, and
// started again once the server has answered; with "-clear" pending it waits for the
// probe from the start. The view takes the engine over when it was started with the
// view's own settings; an engine nobody takes (the splash ended with Cancel, the view
// wanted other settings) is shut down, with no Chromium process left behind.
//
// Thread: the main (UI) thread, which lives as long as the engine (Chromium dies with
// the thread that started it).
#pragma once

#include <sys/types.h>

#include <memory>

#include "client/app/startup_observer.h"
#include "client/mainframe/browser/web_client_app.h"
#include "platform/web/engine.h"
#include "platform/web/engine_launch.h"

class CAtelionApp;

class CEarlyEngine final : public CStartupObserver {
 public:
  // `app` must outlive the holder.
  explicit CEarlyEngine(CAtelionApp& app);
  CEarlyEngine(const CEarlyEngine&) = delete;
  CEarlyEngine& operator=(const CEarlyEngine&) = delete;
  // Shuts down an engine that was not taken.
  ~CEarlyEngine();

  // The engine, once it answers, when it was started with `settings` (the same command
  // line, text encoding and render-process handler: WebApp()); null when none was
  // started, its start failed or it was started otherwise (it is shut down then). The
  // caller sets the platform's origin afterwards: the early start knows none before the probe
  // has loaded the settings. Waits for the engine's start.
  std::unique_ptr<platform::web::Engine> Take(const platform::web::EngineSettings& settings);
  // The pages' extension modules every engine of the client is started with; they
  // outlive the engines, the one taken by the view included.
  CWebClientApp& WebApp() { return m_webApp; }
  // Shuts down an engine not taken; waits until its processes have ended.
  void ShutDown();

  // The Chromium process of an engine started and not taken; -1 when there is none.
  pid_t ProcessId() const;

  // -- CStartupObserver
  void OnSplashShown() override;
  void OnBrowserCacheRemoving() override;
  void OnServerAnswered() override;

 private:
  void Begin();

  CAtelionApp& m_app;
  CWebClientApp m_webApp;  // outlives m_launch and the engine it gives
  std::unique_ptr<platform::web::EngineLaunch> m_launch;
};

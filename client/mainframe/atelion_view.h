// CAtelionView: the main window's content. It starts the browser engine when it is
// created (or takes over the one started during the splash, early_engine.h), makes the one main
// browser over its whole area with the platform's start page, keeps the browser sized to the view,
// runs page callbacks in the main page, and shuts the engine down once every browser has closed.
//
// The main browser stays while the view lives: a page's window.close() is refused, and a main
// browser the engine closes all the same is made again at once at the home address. When
// Chromium ends by itself (it crashed, or was killed), the view starts the engine again, once
// the calls of the ended pages are over, with the main browser at the home address; Chromium
// that cannot be started again (or that ends too often) is the main frame's to tell.
//
// Shutting down, the view first refuses every new call of a page, stops the transfers that
// run (client/app/running_transfers.h) and waits, serving what the page's thread sends to
// the main thread, until the calls that run have ended; only then does it end the engine,
// whose threads it joins.
//
// Engine settings: the cache folder CAtelionApp::m_strCacheDir (with its "Logs" folder
// made; logging stays off), locale "zh-CN", default text encoding "GB2312", the
// platform's origin (frames of other origins get no extensions). The remote-debugging port
// 8088 opens only when the program copy of "ClientUser.ini" has [Setting]
// RemoteDebugging=1. Chromium runs headless unless ATELION_BROWSER_HEADED=1 and a
// display is there; ATELION_BROWSER_CONTAINMENT=1 keeps every request on loopback
// (tests, CI, the demo).
//
// Thread: the main (UI) thread; the browser's handlers run on the engine's threads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/mainframe/browser/web_client.h"
#include "client/mainframe/browser/web_client_app.h"
#include "platform/ui/windows/window.h"
#include "platform/web/engine.h"

class CAtelionApp;
class CAtelionDoc;
class CEarlyEngine;

// How long the view waits for the browsers to close before it shuts the engine down.
inline constexpr std::chrono::milliseconds kBrowserCloseTimeoutMs{5000};
// How long a shut-down waits for the page's calls to end once they are refused and their
// transfers stopped (a transfer stops after the block it reads).
inline constexpr std::chrono::milliseconds kPageCallsEndTimeoutMs{5000};
// Chromium that ends by itself this often within kBrowserRestartWindow is not started again.
inline constexpr int kBrowserRestartsMax = 3;
inline constexpr std::chrono::seconds kBrowserRestartWindow{60};
// The child window id of the view (AFX_IDW_PANE_FIRST).
inline constexpr int kViewWindowId = 59648;

class CAtelionView : public platform::ui::Window {
 public:
  // `app`, `doc` and `pEarlyEngine` (may be null: the view starts its engine itself) must
  // outlive the view.
  CAtelionView(CAtelionApp& app, CAtelionDoc& doc, CEarlyEngine* pEarlyEngine = nullptr);
  ~CAtelionView() override;

  // What runs when Chromium ended by itself, before the engine starts again: the main
  // frame closes the page windows, whose browsers went with it. Set before Create.
  void OnEngineEnded(std::function<void()> ended) { m_engineEnded = std::move(ended); }
  // Creates the view window as a child of the frame (WM_CREATE starts the engine).
  platform::Result<void> Create(platform::win::Hwnd hFrame, const platform::win::Rect& rect);
  // Makes the main browser at the start address (m_strStartUrl, else m_strHomeUrl).
  void OnInitialUpdate();
  // Runs script in the frame CAtelionApp::m_nScriptFrameId (the main frame when the page
  // has no such frame). Does nothing before the browser exists.
  void ExecuteJavaScript(const std::string& strScript);
  // The shut-down's first step, which returns at once: from now on every call of a page is
  // refused as its failure, and the transfers that run are told to stop.
  void EndPageCalls();
  // Whether a page's call runs now (its handler may wait for the main thread).
  bool PageCallsRunning() const;
  // EndPageCalls; waits (bounded, serving what other threads send) until no page's call
  // runs; closes every browser, waits (bounded) until they have closed, then shuts the
  // engine down. Called when the main window closes; again it does nothing.
  void ShutDownBrowser();
  // Why the engine could not be started, or started again after Chromium ended: Chromium's
  // own words; "" while it runs.
  const std::string& GetEngineFailure() const { return m_strEngineFailure; }

  CWebClient* GetClient() const { return m_client.get(); }
  // The extension modules of the engine; null before the view window is made.
  CWebClientApp* GetWebApp() const;
  platform::web::Engine* GetEngine() const { return m_engine.get(); }
  // The main browser once the engine has reported it; null before.
  std::shared_ptr<platform::web::Browser> GetBrowser() const;
  // Keeps the client of another window's browser (a page window's) until the engine has
  // ended, so that no notice reaches a client that is gone.
  void KeepBrowserClient(std::shared_ptr<platform::web::BrowserClient> client);

  void on_paint(platform::ui::Canvas& canvas) override;
  bool on_erase_background(platform::ui::Canvas& canvas) override;

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  int OnCreate();
  void FitBrowser();
  // Starts the engine with the view's settings; false with m_strEngineFailure set.
  bool StartEngine();
  // Chromium's own end reaches the view as WM_BROWSER_ENDED.
  void WatchBrowserEnd();
  // A new main browser at `url` with a client of its own (the former one is kept until the
  // engine ends, for the pop-ups it still has).
  void MakeMainBrowser(const std::string& url);
  void OnMainBrowserClosed();
  // Chromium ended by itself: the engine starts again once the ended pages' calls are over.
  void OnBrowserEnded();
  void RestartEngine();

  CAtelionApp& m_app;
  CAtelionDoc& m_doc;
  CEarlyEngine* m_pEarlyEngine;
  std::function<void()> m_engineEnded;
  // The extension modules: the early engine's, which every engine of the client shares,
  // else the view's own (made when there is no early engine).
  std::unique_ptr<CWebClientApp> m_ownWebApp;
  std::unique_ptr<CWebClient> m_client;                                      // outlives the engine
  std::vector<std::unique_ptr<CWebClient>> m_formerClients;                  // outlive it too
  std::vector<std::shared_ptr<platform::web::BrowserClient>> m_keptClients;  // outlive it too
  std::shared_ptr<platform::web::Browser> m_browser;
  std::unique_ptr<platform::web::Engine> m_engine;
  bool m_bShuttingDown = false;  // the view closes the browsers itself
  std::string m_strEngineFailure;
  std::vector<std::chrono::steady_clock::time_point> m_restarts;
};

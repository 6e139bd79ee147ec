#include "client/mainframe/client_window.h"

#include "client/app/atelion_app.h"
#include "client/app/client_restart.h"
#include "client/mainframe/early_engine.h"
#include "client/mainframe/mainframe_resources.h"
#include "platform/com/runtime.h"
#include "platform/win/messages.h"

namespace win = platform::win;

namespace {

// Readies the main window while the splash waits: the browser engine starts, and once
// the server has answered, in the splash's last second, the frame's pictures are drawn
// (the first text drawn loads the fonts, which would otherwise hold up the frame).
class CMainWindowPreparation final : public CStartupObserver {
 public:
  explicit CMainWindowPreparation(CEarlyEngine& engine) : m_engine(engine) {}
  void OnSplashShown() override { m_engine.OnSplashShown(); }
  void OnBrowserCacheRemoving() override { m_engine.OnBrowserCacheRemoving(); }
  void OnServerAnswered() override {
    m_engine.OnServerAnswered();
    RegisterMainFrameResources();
  }

 private:
  CEarlyEngine& m_engine;
};

}  // namespace

platform::Result<std::unique_ptr<CClientWindow>> CreateClientWindow(CAtelionApp& app,
                                                                    CEarlyEngine* pEarlyEngine) {
  auto window = std::make_unique<CClientWindow>();
  window->doc = std::make_unique<CAtelionDoc>(app);
  window->doc->OnNewDocument();
  window->frame = std::make_unique<CMainFrame>(app, *window->doc, pEarlyEngine);
  auto loaded = window->frame->LoadFrame();
  if (!loaded.ok())
    return loaded.error();
  if (CAtelionView* view = window->frame->GetActiveView())
    view->OnInitialUpdate();
  window->frame->show(true);
  return window;
}

int RunMessageLoop() {
  win::Msg msg;
  while (win::get_message(&msg)) {
    win::translate_message(msg);
    win::dispatch_message(msg);
  }
  return static_cast<int>(msg.wparam);
}

int RunClient(CAtelionApp& app, const std::string& strCommandLine) {
  // An old window that stays past the wait is no reason not to start.
  (void)WaitForReplacedWindow();
  // The outside controls live in the main thread's apartment.
  platform::com::ApartmentScope apartment;
  CEarlyEngine engine(app);
  CMainWindowPreparation preparation(engine);
  if (!app.StartUp(strCommandLine, &preparation))
    return 0;  // an engine started for the splash ends with `engine`
  auto window = CreateClientWindow(app, &engine);
  if (!window.ok())
    return 1;
  return app.ExitInstance(RunMessageLoop());
}

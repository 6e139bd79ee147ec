#include "client/mainframe/client_window.h"

#include <cstdio>

#include "client/app/atelion_app.h"
#include "client/app/client_restart.h"
#include "client/mainframe/browser/early_engine.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/resources/mainframe_resources.h"
#include "platform/com/runtime.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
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

namespace {

// Handles what a window's end left queued, its quit among them, so that the box that follows
// waits for its answer.
void HandleLeftMessages() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT)
      continue;
    win::translate_message(msg);
    win::dispatch_message(msg);
  }
}

// The client ends without its browser: the window is gone first, so that no later start
// hands over to it, and the user learns why.
int TellBrowserFailure(const std::string& strText) {
  ui::app_message_box(strText, ui::MB_OK | ui::MB_ICONERROR);
  return 1;
}

}  // namespace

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
  if (!app.StartUp(strCommandLine, &preparation)) {
    // An engine started for the splash ends with `engine`.
    if (app.StartFailure().empty())
      return 0;  // a running client took over, or the session ended
    std::fprintf(stderr, "nimbrel: %s\n", app.StartFailure().c_str());
    return kNoServerExitCode;
  }
  auto window = CreateClientWindow(app, &engine);
  if (!window.ok())
    return 1;
  CAtelionView* view = window.value()->frame->GetActiveView();
  if (view && !view->GetEngine()) {
    const std::string text = platform::text::format(mainframe::kBrowserStartFailedFormat,
                                                    view->GetEngineFailure().c_str());
    window.value().reset();
    HandleLeftMessages();
    (void)app.ExitInstance(1);  // the failure's code is returned below
    return TellBrowserFailure(text);
  }
  const int code = app.ExitInstance(RunMessageLoop());
  const std::string failure = window.value()->frame->GetBrowserFailure();
  window.value().reset();
  return failure.empty() ? code : TellBrowserFailure(failure);
}

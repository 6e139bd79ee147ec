// CWebClientBase: what the client's and the browser control's browser clients share.
// It keeps the list of the browsers made with it (the first is the main one), tells
// when the last one has closed, replaces the engine's context menu by the Chinese one
// and shows the pages' alerts and confirms as boxes of the UI kit.
//
// Thread: every handler runs on the engine's UI thread; GetBrowser, BrowserCount,
// WaitUntilAllClosed and IsClosing may be called from any thread. The client must
// outlive every browser made with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "platform/ui/paint/image.h"
#include "platform/web/browser.h"
#include "platform/web/handlers.h"

// JavaScript dialog captions.
inline constexpr const char* kAlertCaption = "提醒";
inline constexpr const char* kConfirmCaption = "询问";

class CWebClientBase : public platform::web::BrowserClient,
                       public platform::web::DisplayHandler,
                       public platform::web::LifeSpanHandler,
                       public platform::web::LoadHandler,
                       public platform::web::ContextMenuHandler,
                       public platform::web::JsDialogHandler {
 public:
  using Browser = platform::web::Browser;
  using FrameInfo = platform::web::FrameInfo;

  // The first browser made with this client; null before it exists. The engine (or its
  // host) keeps the browser alive.
  Browser* GetBrowser() const;
  int BrowserCount() const;
  // Waits until every browser of the client has closed; false when the time ran out.
  bool WaitUntilAllClosed(std::chrono::milliseconds timeout);
  // Set when the last browser is about to close.
  bool IsClosing() const;
  // The icon every browser window's class gets when the browser is made (the program's
  // icon 128); none by default. Set before the first browser.
  void SetBrowserIcon(platform::ui::Image icon) { m_browserIcon = std::move(icon); }

  // -- BrowserClient
  DisplayHandler* display_handler() override { return this; }
  LifeSpanHandler* life_span_handler() override { return this; }
  LoadHandler* load_handler() override { return this; }
  ContextMenuHandler* context_menu_handler() override { return this; }
  JsDialogHandler* js_dialog_handler() override { return this; }

  // -- LifeSpanHandler
  void on_after_created(Browser& browser) override;
  bool do_close(Browser& browser) override;
  void on_before_close(Browser& browser) override;

  // -- ContextMenuHandler
  void on_before_context_menu(Browser& browser, const FrameInfo& frame,
                              const platform::web::ContextMenuParams& params,
                              platform::web::MenuModel& model) override;

  // -- JsDialogHandler
  bool on_js_dialog(Browser& browser, const std::string& origin_url,
                    platform::web::JsDialogType type, const std::string& message,
                    const std::string& default_prompt, platform::web::JsDialogCallback callback,
                    bool* suppress_message) override;

 private:
  mutable platform::Mutex m_mutex;
  std::condition_variable m_allClosed;
  // In creation order; the engine holds them.
  std::vector<Browser*> m_browsers ATELION_GUARDED_BY(m_mutex);
  Browser* m_mainBrowser ATELION_GUARDED_BY(m_mutex) = nullptr;  // never cleared
  bool m_bClosing ATELION_GUARDED_BY(m_mutex) = false;
  platform::ui::Image m_browserIcon;  // set before any browser, read on the UI thread
};

// The page and frame menu, and the labels of the editing commands, in Chinese (type
// flags as the engine gives them).
void BuildChineseContextMenu(int nTypeFlags, platform::web::MenuModel& model);

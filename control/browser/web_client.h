// CWebClient: the control's browser client. What every browser client of the system does
// (common/webclient: the list of its browsers, the first the main one, the Chinese
// context menu and JavaScript dialogs), with the control's small additions: the text it
// was made with (the control gives an empty one), the owner window its creator sets (the
// inner frame), and the newest address that came while the browser was being made, which
// the browser loads once it exists.
//
// Thread: the handlers run on the engine's UI thread; the other members may be called
// from any thread (the view calls them on the control's UI thread). The client must
// outlive every browser made with it (control_engine.h keeps it until the engine ends).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/webclient/web_client_base.h"
#include "platform/mutex.h"
#include "platform/web/engine.h"
#include "platform/win/types.h"

namespace control {

class CWebClient final : public CWebClientBase {
 public:
  // `engine` runs the browsers made with this client and outlives it.
  CWebClient(std::string text, platform::web::Engine& engine);

  void SetOwnerWindow(platform::win::Hwnd owner) { m_hOwner = owner; }
  platform::win::Hwnd GetOwnerWindow() const { return m_hOwner; }
  // The main browser's window; none while there is no browser.
  platform::win::Hwnd GetBrowserWindow() const;
  // Loads the address in the main frame of the main browser; callers call it only when a
  // browser exists.
  void LoadUrl(const std::string& address);
  // Loads the address when the browser exists; while it is being made, keeps it: the
  // newest kept is loaded once the browser exists (after the one it was made with).
  void LoadOrKeep(const std::string& address);

  // -- LifeSpanHandler
  void on_after_created(Browser& browser) override;

 private:
  const std::string m_strText;
  platform::web::Engine& m_engine;
  platform::win::Hwnd m_hOwner = platform::win::kNoWindow;
  platform::Mutex m_pendingMutex;
  std::string m_strPendingAddress ATELION_GUARDED_BY(m_pendingMutex);
  // A kept address older than one loaded since is not loaded.
  int m_nDirectLoads ATELION_GUARDED_BY(m_pendingMutex) = 0;
};

}  // namespace control

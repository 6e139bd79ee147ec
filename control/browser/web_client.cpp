#include "control/browser/web_client.h"

#include "control/module/vistrel_resources.h"
#include "platform/web/browser.h"

namespace control {

CWebClient::CWebClient(std::string text, platform::web::Engine& engine)
    : m_strText(std::move(text)), m_engine(engine) {
  SetBrowserIcon(VistrelIcon());
}

platform::win::Hwnd CWebClient::GetBrowserWindow() const {
  Browser* browser = GetBrowser();
  return browser ? browser->window() : platform::win::kNoWindow;
}

void CWebClient::LoadUrl(const std::string& address) {
  if (Browser* browser = GetBrowser())
    browser->load_url(address);
}

void CWebClient::LoadOrKeep(const std::string& address) {
  // Under the lock, so that a kept address and a later one load in the order given.
  platform::MutexLock lock(m_pendingMutex);
  Browser* browser = GetBrowser();
  if (!browser) {
    m_strPendingAddress = address;
    return;
  }
  m_strPendingAddress.clear();
  ++m_nDirectLoads;
  browser->load_url(address);
}

void CWebClient::on_after_created(Browser& browser) {
  CWebClientBase::on_after_created(browser);
  platform::MutexLock lock(m_pendingMutex);
  if (m_strPendingAddress.empty() || GetBrowser() != &browser)
    return;
  // The engine loads the browser's first address once this notice has returned; the
  // newer one goes after it.
  m_engine.post_ui_task([this, weak = std::weak_ptr<Browser>(browser.shared_from_this()),
                         address = std::move(m_strPendingAddress), loads = m_nDirectLoads] {
    platform::MutexLock again(m_pendingMutex);
    if (auto kept = weak.lock(); kept && !kept->closed() && loads == m_nDirectLoads)
      kept->load_url(address);
  });
  m_strPendingAddress.clear();
}

}  // namespace control

/*
 * Puts the client's app object and its browser in front of a local test platform and lets a test
 * drive both from its own thread. A running server comes first, since its address goes into the
 * session, the settings and the pages to load. The waits rest on PumpUntil, which keeps handling
 * this thread's messages, so a script or page that needs this thread can finish.
 */
#include "tests/mainframe/client_platform.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "client/app/atelion_app.h"
#include "client/mainframe/atelion_view.h"
#include "platform/profile/profile.h"
#include "platform/win/messages.h"
#include "testkit/child_process.h"

namespace mainframe::testing {

platform::Result<testpeers::test_platform::PlatformServer> StartClientPlatform() {
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  testpeers::test_platform::ServerOptions options;
  options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "testpeers/platform/pages";
  return testpeers::test_platform::PlatformServer::start(options);
}

void UseClientPlatform(CAtelionApp& app, const testpeers::test_platform::PlatformServer& server,
                       const std::filesystem::path& folder) {
  app.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = server.url("/"); });
  app.m_strCacheDir = (folder / "cache").string();
  app.UpdateSession(
      [&](SessionValues& session) { session.m_strWorkPath = (folder / "work").string(); });
}

platform::Result<void> SetUserHomeUrl(const std::string& home) {
  // The app object serves only to name the settings folder. Folder and file name are joined as
  // they are, so the separator must already be in one of them.
  CAtelionApp app;
  std::string folder;
  app.GetAppDataFolder(folder);
  return platform::profile::write_string(folder + kClientUserIniName, "Setting", "HomeUrl", home);
}

void PumpClientMessages() {
  platform::win::Msg msg;
  while (platform::win::peek_message(&msg, platform::win::PM_REMOVE)) {
    if (msg.message != platform::win::WM_QUIT)
      platform::win::dispatch_message(msg);
  }
}

bool PumpUntil(const std::function<bool()>& done) {
  return testkit::WaitFor(
      [&] {
        // Messages are handled before the condition is asked, so what a queued message brings
        // about counts in the same round.
        PumpClientMessages();
        return done();
      },
      kClientEventTimeoutMs);
}

Json::Value EvaluateInView(CAtelionView& view, const std::string& script) {
  return EvaluateInBrowser(view.GetBrowser(), script);
}

Json::Value EvaluateInBrowser(const std::shared_ptr<platform::web::Browser>& browser,
                              const std::string& script) {
  if (!browser)
    return Json::Value();
  // The lambda holds `browser` and `script` by reference; get() below returns only once the thread
  // is done with them.
  auto result = std::async(std::launch::async, [&] { return browser->evaluate(script); });
  PumpUntil(
      [&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
  auto value = result.get();
  return value.ok() ? value.value() : Json::Value();
}

bool LoadPage(const std::shared_ptr<platform::web::Browser>& browser,
              const testpeers::test_platform::PlatformServer& server, const std::string& path) {
  // The page loaded before is marked, so that its document is not taken for the new one.
  EvaluateInBrowser(browser, "window.__before = true; 1");
  browser->load_url(server.url(path));
  // For "/a.html?x=1" the awaited text is "/a.html:complete"; while the old document is there the
  // script gives "old:complete". A failed evaluation gives null, which reads as an empty text and
  // matches nothing.
  return PumpUntil([&] {
    return EvaluateInBrowser(browser,
                             "(window.__before ? 'old' : location.pathname) + ':' + "
                             "document.readyState")
               .asString() == path.substr(0, path.find('?')) + ":complete";
  });
}

}  // namespace mainframe::testing

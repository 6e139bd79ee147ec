// What the client tests share: the test platform with its own pages, the browser kept on
// loopback, and the user's copy of the settings naming it.
#pragma once

#include <json/json.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"
#include "testpeers/platform/platform_server.h"

class CAtelionApp;
class CAtelionView;
namespace platform::web {
class Browser;
}

namespace mainframe::testing {

// How long the client tests wait for the client, its browser or their processes to do
// something (start, show, end): generous, so that it holds on a machine that runs the
// whole suite on two cores. A test whose event never comes ends there, or at ctest's limit.
inline constexpr int kClientEventTimeoutMs = 120000;

// Starts the test platform serving testpeers/platform/pages, and keeps the client's browser
// on loopback (ATELION_BROWSER_CONTAINMENT).
platform::Result<testpeers::test_platform::PlatformServer> StartClientPlatform();

// Points `app` at `server` as its home, with its cache and work folder under `folder`.
void UseClientPlatform(CAtelionApp& app, const testpeers::test_platform::PlatformServer& server,
                       const std::filesystem::path& folder);

// Names `home` as the platform's address in the user's copy of "ClientUser.ini".
platform::Result<void> SetUserHomeUrl(const std::string& home);

// Handles what is queued for this thread, without waiting; a quit message is dropped.
void PumpClientMessages();
// Pumps this thread's messages until `done` holds, for up to kClientEventTimeoutMs.
bool PumpUntil(const std::function<bool()>& done);
// Evaluates `script` in the view's browser on another thread while this one pumps (the
// page's answer may need the main thread); null without a browser or on failure.
Json::Value EvaluateInView(CAtelionView& view, const std::string& script);
// The same in any browser of the client (a page window's); null without one.
Json::Value EvaluateInBrowser(const std::shared_ptr<platform::web::Browser>& browser,
                              const std::string& script);
// Loads `path` of `server` in `browser` and waits until the new document's script has run.
bool LoadPage(const std::shared_ptr<platform::web::Browser>& browser,
              const testpeers::test_platform::PlatformServer& server, const std::string& path);

}  // namespace mainframe::testing

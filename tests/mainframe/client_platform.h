// What the client tests share: the test platform with its own pages, the browser kept on
// loopback, and the user's copy of the settings naming it.
#pragma once

#include <string>

#include "platform/result.h"
#include "testpeers/platform/platform_server.h"

namespace client_test {

// Starts the test platform serving testpeers/platform/pages, and keeps the client's browser
// on loopback (ATELION_BROWSER_CONTAINMENT).
platform::Result<test_platform::PlatformServer> StartClientPlatform();

// Names `home` as the platform's address in the user's copy of "ClientUser.ini".
platform::Result<void> SetUserHomeUrl(const std::string& home);

}  // namespace client_test

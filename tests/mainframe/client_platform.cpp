#include "tests/mainframe/client_platform.h"

#include <stdlib.h>

#include <filesystem>

#include "client/app/atelion_app.h"
#include "platform/profile/profile.h"

namespace client_test {

platform::Result<test_platform::PlatformServer> StartClientPlatform() {
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  test_platform::ServerOptions options;
  options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "testpeers/platform/pages";
  return test_platform::PlatformServer::start(options);
}

platform::Result<void> SetUserHomeUrl(const std::string& home) {
  CAtelionApp app;
  std::string folder;
  app.GetAppDataFolder(folder);
  return platform::profile::write_string(folder + kClientUserIniName, "Setting", "HomeUrl", home);
}

}  // namespace client_test

// The render-process application object registers its modules in their order (the
// offering of process messages is seen through Chromium, tests/mainframe).
#include "client/mainframe/browser/web_client_app.h"

#include <gtest/gtest.h>

#include "client/app/atelion_app.h"

namespace {

namespace web = platform::web;

struct CollectingRegistrar final : web::ExtensionRegistrar {
  void register_extension(web::Extension extension) override {
    names.push_back(extension.name);
    EXPECT_NE(extension.handler, nullptr);
  }
  std::vector<std::string> names;
};

TEST(WebClientAppTest, ModulesRegisterTheirExtensionsInTheirOrder) {
  CAtelionApp app;
  CWebClientApp modules(app);
  CollectingRegistrar registrar;
  modules.on_web_kit_initialized(registrar);
  EXPECT_EQ(registrar.names,
            (std::vector<std::string>{"v8/cadMoudle", "v8/FileClient", "v8/sysMoudle"}));
}

}  // namespace

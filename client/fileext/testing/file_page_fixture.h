// What the FileClient tests in Chromium share: the test platform's pages served on
// loopback, one engine with the extension of this process's module and one browser on
// "fileclient.html" (with its same-origin frame), evaluated while the test thread takes
// what the calls send to the main window. Test-only code.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/fileext/file_moudle.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "platform/web/browser.h"
#include "platform/web/engine.h"

namespace fileext::testing {

inline constexpr int kPageTimeoutMs = 120000;

class CFilePageTest : public CFileCallTest {
 public:
  void SetUp() override {
    CFileCallTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    testpeers::test_platform::ServerOptions options;
    options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "testpeers/platform/pages";
    auto pages = testpeers::test_platform::PlatformServer::start(options);
    ASSERT_TRUE(pages.ok()) << pages.error().message;
    m_pages.emplace(std::move(pages).value());
    web::EngineSettings settings;
    settings.cache_path = m_desktop.folder() / "cache";
    settings.containment = true;
    settings.platform_origin = m_pages->origin();
    auto engine = web::Engine::start(settings, {m_module.MakeExtension()});
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    m_engine = std::move(engine).value();
    web::BrowserSettings browser;
    browser.url = m_pages->url("/fileclient.html");
    browser.client = &m_client;
    auto made = m_engine->create_browser(browser);
    ASSERT_TRUE(made.ok());
    m_browser = made.value();
    ASSERT_FALSE(
        Evaluate("typeof callFile === 'function' && "
                 "typeof document.getElementById('inner').contentWindow.callFile === 'function' "
                 "? 1 : null",
                 /*poll=*/true)
            .isNull());
  }
  void TearDown() override {
    m_browser.reset();
    m_engine.reset();
    m_pages.reset();
    CFileCallTest::TearDown();
  }

  // Evaluates on another thread while this one takes what the calls send to the main
  // window; with `poll`, again until the value is not null.
  Json::Value Evaluate(const std::string& script, bool poll = false) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPageTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      std::atomic<bool> done{false};
      Json::Value value;
      std::thread evaluating([&] {
        auto answer = m_browser->evaluate(script);
        if (answer.ok())
          value = answer.value();
        done = true;
      });
      while (!done)
        (void)PumpMessages();  // always 0
      evaluating.join();
      if (!poll || !value.isNull())
        return value;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Json::Value();
  }
  // FileClient.<name>(arguments) in the page or in its frame; what the page got.
  std::string CallFile(const std::string& name, const Json::Value& arguments, bool inFrame) {
    std::string list;
    WriteJsonText(arguments, list);
    const std::string target =
        inFrame ? "document.getElementById('inner').contentWindow." : std::string();
    return Evaluate(target + "callFile('" + name + "', " + list + ")").asString();
  }
  // The reloads the page saw, each with the frame it ran in.
  std::vector<std::string> Log() {
    std::vector<std::string> log;
    for (const Json::Value& entry : Evaluate("window.__log"))
      log.push_back(entry.asString());
    return log;
  }
  // Waits until the page saw `count` reloads (they run once the call has returned).
  bool LogReaches(size_t count) {
    return !Evaluate("window.__log.length >= " + std::to_string(count) + " ? 1 : null", true)
                .isNull();
  }
  static Json::Value Arguments(std::initializer_list<Json::Value> values) {
    Json::Value arguments(Json::arrayValue);
    for (const Json::Value& value : values)
      arguments.append(value);
    return arguments;
  }

  CFileMoudle m_module{TheApp()};
  std::optional<testpeers::test_platform::PlatformServer> m_pages;
  web::BrowserClient m_client;
  std::unique_ptr<web::Engine> m_engine;
  std::shared_ptr<web::Browser> m_browser;
};

}  // namespace fileext::testing

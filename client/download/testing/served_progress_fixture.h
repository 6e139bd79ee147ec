// The download dialogs' fixture with the test platform serving the files over HTTP.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "client/download/testing/progress_fixture.h"
#include "testpeers/platform/platform_server.h"

namespace download::testing {

// Each test gets its own server: SetUp starts it, Serve sets the reply for a GET path, and
// Requested tells afterwards whether a path was asked for.
class CServedProgressTest : public CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    auto server = testpeers::test_platform::PlatformServer::start();
    // A failed start returns here, before value() is taken; gtest then skips the test body, which
    // would use an empty m_server.
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
  }
  void Serve(const std::string& path, const testpeers::test_platform::Reply& reply) {
    // A failure here leaves only Serve; the calling test runs on.
    ASSERT_TRUE(m_server->set_reply("GET", path, reply).ok());
  }
  void Serve(const std::string& path, const std::string& body) {
    testpeers::test_platform::Reply reply;
    reply.body = body;
    Serve(path, reply);
  }
  bool Requested(const std::string& path) { return m_server->saw_request(path); }

  std::optional<testpeers::test_platform::PlatformServer> m_server;
};

}  // namespace download::testing

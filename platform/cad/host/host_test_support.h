// The host's tests: a temporary machine root and desktop, the host registered in it, and
// drawings made by ezdxf.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cad/host/registration.h"
#include "platform/cad/test_support.h"
#include "platform/registry/registry.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/unique_fd.h"
#include "testkit/child_process.h"

namespace platform::cad::testing {

using CommandRun = ScriptRun;

// How long a control request may take to be answered.
inline constexpr int kControlReplyTimeoutMs = 20000;
// How long, and how often, a refused connection to the control socket is tried again.
inline constexpr int kControlConnectTimeoutMs = 5000;
inline constexpr int kControlConnectRetryMs = 50;

// Sends command lines to a running cadhost's control socket and reads its reply (what the
// host printed while running them); "<no connection>", "<not sent>" or a reply ending in
// "<timed out>" when that failed.
inline std::string send_control(const std::filesystem::path& socket_path,
                                const std::string& lines) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  // A loaded machine has refused a connection now and then between two requests: the
  // request is tried again for a while before it counts as refused.
  platform::win::UniqueFd fd;
  for (int attempt = 0;; ++attempt) {
    fd = platform::win::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      break;
    if (attempt * kControlConnectRetryMs >= kControlConnectTimeoutMs)
      return "<no connection>";
    ::usleep(kControlConnectRetryMs * 1000);
  }
  if (::send(fd.get(), lines.data(), lines.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(lines.size()))
    return "<not sent>";
  ::shutdown(fd.get(), SHUT_WR);
  std::string reply;
  char chunk[4096];
  for (;;) {
    pollfd wait{fd.get(), POLLIN, 0};
    if (::poll(&wait, 1, kControlReplyTimeoutMs) <= 0)
      return reply + "<timed out>";
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n <= 0)
      return reply;
    reply.append(chunk, static_cast<size_t>(n));
  }
}

// A QUIT that keeps none of the session's changes: No to the question about each modified
// drawing (the answers left once the host has ended are never read).
inline constexpr const char* kQuitDiscardingChanges = "QUIT\nN\nN\nN\nN\n";

inline std::string python() {
  return "PATH=\"$(getconf PATH)\" python3 ";
}

// Makes a test drawing with ezdxf; answers its handles (see testdata/make_host_drawing.py).
inline std::vector<std::string> make_drawing(const std::filesystem::path& out) {
  CommandRun run = run_command(
      python() + "'" ATELION_SOURCE_DIR "/platform/cad/host/testdata/make_host_drawing.py' '" +
      out.string() + "'");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> handles;
  size_t start = 0;
  while (start < run.output.size()) {
    size_t end = run.output.find('\n', start);
    if (end == std::string::npos)
      end = run.output.size();
    if (end > start)
      handles.push_back(run.output.substr(start, end - start));
    start = end + 1;
  }
  return handles;
}

// A machine root and desktop of its own, the host registered in it by `cadhost --register`
// alone, and the user's Applications entries `entries` (name, loader, LOADCTRLS, MANAGED).
class HostFixture : public ::testing::Test {
 protected:
  struct Entry {
    std::string name;
    std::string loader;
    std::uint32_t load_ctrls;
    bool managed;
  };

  void SetUp() override {
    ::setenv("ATELION_USER", "designer", 1);
    install_ = desktop_.folder() / "root" / "AutoCAD 2014";
    // As the README tells a user: the program registers itself, and installs nothing
    // beyond what its registration ships.
    const CommandRun registered =
        run_command("'" CADHOST "' --register --install-folder '" + install_.string() + "'");
    ASSERT_EQ(registered.exit_code, 0) << registered.output;
    work_ = desktop_.folder() / "work";
    std::filesystem::create_directories(work_);
  }
  void TearDown() override { ::unsetenv("ATELION_USER"); }

  void add_entries(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      auto key = registry::create_key(registry::Hive::kCurrentUser,
                                      std::string("Software\\Autodesk\\AutoCAD\\R19.1\\") +
                                          kHostProduct + "\\Applications\\" + e.name);
      ASSERT_TRUE(key.ok());
      ASSERT_TRUE(key.value().set_string("LOADER", e.loader).ok());
      ASSERT_TRUE(key.value().set_dword("LOADCTRLS", e.load_ctrls).ok());
      if (e.managed) {
        ASSERT_TRUE(key.value().set_dword("MANAGED", 1).ok());
      }
    }
  }

  // Serves this thread's window messages (a test's frame window taking notices) while
  // waiting for `done`.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
    return testkit::WaitFor(
        [&] {
          platform::win::Msg msg;
          while (platform::win::peek_message(&msg, platform::win::PM_REMOVE))
            platform::win::dispatch_message(msg);
          return done();
        },
        timeout_ms);
  }

  platform::win::testing::TestDesktop desktop_;
  std::filesystem::path install_;
  std::filesystem::path work_;
};

// The position of each text in `haystack`, in order; npos for one that is missing or
// comes before the previous one.
inline bool in_order(const std::string& haystack, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t found = haystack.find(text, at);
    if (found == std::string::npos) {
      ADD_FAILURE() << "missing or out of order: " << text << "\nin:\n" << haystack;
      return false;
    }
    at = found + text.size();
  }
  return true;
}

}  // namespace platform::cad::testing

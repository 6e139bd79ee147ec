// cadhost beside other hosts and clients: two hosts on one drawing, a second host on a
// control socket that another answers on, and clients that connect and send nothing.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/host/host_test_support.h"
#include "platform/win/messages.h"
#include "platform/win/unique_fd.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;
constexpr int kOutputTimeoutMs = 20000;

// A host without a terminal, typed into over its control socket.
platform::Result<testkit::ChildProcess> StartHost(const std::filesystem::path& socket,
                                                  std::vector<std::string> arguments,
                                                  const std::filesystem::path& errors = {}) {
  arguments.insert(arguments.begin(), {"--control", socket.string()});
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.pipe_output = true;
  options.error_file = errors;
  return testkit::ChildProcess::Start(CADHOST, arguments, options);
}

// Reads the host's output until a line holds `text`; false when none did in time.
bool OutputShows(testkit::ChildProcess& host, const std::string& text) {
  for (;;) {
    platform::Result<std::string> line = host.ReadLine(std::chrono::milliseconds(kOutputTimeoutMs));
    if (!line.ok())
      return false;
    if (line.value().find(text) != std::string::npos)
      return true;
  }
}

// A client of the control socket that connects and sends nothing.
win::UniqueFd ConnectSilently(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  win::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return win::UniqueFd();
  return fd;
}

// Whether the host has answered (or closed) the connection.
bool Answered(const win::UniqueFd& connection) {
  pollfd ready{connection.get(), POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0;
}

class CadHostBesideTest : public cad::testing::HostFixture {};

// The second host to open a drawing opens it read-only and says why; its save under the
// drawing's name is refused and told, SAVEAS to another name works, and the first host's
// save is the one the drawing keeps.
TEST_F(CadHostBesideTest, ASecondHostOpensTheDrawingReadOnlyAndNoSaveLosesTheOtherEdit) {
  const auto drawing = work_ / "a.dxf";
  const auto copy = work_ / "b-copy.dxf";
  cad::testing::make_drawing(drawing);
  const auto first_socket = work_ / "first.sock";
  const auto second_socket = work_ / "second.sock";
  auto first_started = StartHost(first_socket, {"--no-plugins", drawing.string()});
  ASSERT_TRUE(first_started.ok());
  testkit::ChildProcess first = std::move(first_started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(first_socket); }, kHostStartTimeoutMs));
  auto second_started = StartHost(second_socket, {"--no-plugins", drawing.string()});
  ASSERT_TRUE(second_started.ok());
  testkit::ChildProcess second = std::move(second_started).value();
  EXPECT_TRUE(OutputShows(second, "a.dxf is in use by another program: opened read-only."));

  std::string reply = cad::testing::send_control(first_socket, "LINE\n0,0\n1,1\n\nQSAVE\n");
  EXPECT_EQ(reply.find("cannot"), std::string::npos) << reply;
  reply = cad::testing::send_control(second_socket, "LINE\n0,0\n2,2\n\nSAVE\n\n\n");
  EXPECT_NE(reply.find("a.dxf is in use by another program: it is open read-only here"),
            std::string::npos)
      << reply;
  reply = cad::testing::send_control(second_socket, "SAVEAS\n\n" + copy.string() + "\n");
  EXPECT_TRUE(std::filesystem::exists(copy)) << reply;

  const std::string kept = cad::testing::lines_of(drawing);
  EXPECT_NE(kept.find("(0.0, 0.0)-(1.0, 1.0)"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("(2.0, 2.0)"), std::string::npos) << kept;
  EXPECT_NE(cad::testing::lines_of(copy).find("(0.0, 0.0)-(2.0, 2.0)"), std::string::npos);

  cad::testing::send_control(second_socket, cad::testing::kQuitDiscardingChanges);
  cad::testing::send_control(first_socket, cad::testing::kQuitDiscardingChanges);
  EXPECT_EQ(second.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(first.Wait(kHostExitTimeoutMs), 0);
}

// What is at the control socket's path decides: a socket a host answers on is refused and
// that host keeps serving; a file is refused and kept; a socket left by a host that was
// killed is taken over.
TEST_F(CadHostBesideTest, AControlSocketIsTakenOnlyFromNobody) {
  const auto socket_path = work_ / "cadhost.sock";
  auto live_started = StartHost(socket_path, {"--no-plugins"});
  ASSERT_TRUE(live_started.ok());
  testkit::ChildProcess live = std::move(live_started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket_path); }, kHostStartTimeoutMs));
  const auto plain = work_ / "notes.txt";
  std::ofstream(plain) << "my notes\n";

  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string told;
  };
  const Case refused[] = {
      {"a live socket", socket_path, "cadhost: another host listens at " + socket_path.string()},
      {"a plain file", plain,
       "cadhost: cannot listen on " + plain.string() + ": something that is no socket is there"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const auto errors = work_ / "second.err";
    std::filesystem::remove(errors);
    auto second_started = StartHost(c.path, {"--no-plugins"}, errors);
    ASSERT_TRUE(second_started.ok());
    testkit::ChildProcess second = std::move(second_started).value();
    EXPECT_EQ(second.Wait(kHostExitTimeoutMs), 1);
    EXPECT_NE(cad::testing::read_text(errors).find(c.told), std::string::npos)
        << cad::testing::read_text(errors);
  }
  EXPECT_EQ(cad::testing::read_text(plain), "my notes\n");
  std::string reply = cad::testing::send_control(socket_path, "REGEN\n");
  EXPECT_NE(reply.find("Regenerating model."), std::string::npos) << reply;

  live.Kill();
  ASSERT_TRUE(std::filesystem::exists(socket_path));
  auto next_started = StartHost(socket_path, {"--no-plugins"});
  ASSERT_TRUE(next_started.ok());
  testkit::ChildProcess next = std::move(next_started).value();
  reply = cad::testing::send_control(socket_path, "REGEN\nQUIT\n");
  EXPECT_NE(reply.find("Regenerating model."), std::string::npos) << reply;
  EXPECT_EQ(next.Wait(kHostExitTimeoutMs), 0);
  EXPECT_FALSE(std::filesystem::exists(socket_path));
}

// Clients that connect and send nothing hold up nobody: with eight of them connected, a
// palette's record and another client's request are answered while the eight still wait.
TEST_F(CadHostBesideTest, SilentControlClientsHoldUpNoRecordAndNoRequest) {
  add_entries({{"TestPlugin", TEST_PLUGIN, 2, false}});
  const auto socket_path = work_ / "cadhost.sock";
  auto started = StartHost(socket_path, {});
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        for (win::Hwnd top : win::enum_windows()) {
          win::ProcessId owner = 0;
          win::get_window_thread_process_id(top, &owner);
          if (owner != static_cast<win::ProcessId>(host.pid()))
            continue;
          for (win::Hwnd child : win::enum_child_windows(top)) {
            if (win::get_window_text(child) == "(RIROVOZOZU)")
              palette = child;
          }
        }
        return palette != win::kNoWindow && std::filesystem::exists(socket_path);
      },
      kHostStartTimeoutMs));

  std::vector<win::UniqueFd> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(ConnectSilently(socket_path));
    ASSERT_GE(silent.back().get(), 0);
  }
  // The host has taken them in: a request after them is answered.
  const std::string reply = cad::testing::send_control(socket_path, "REGEN\n");
  EXPECT_NE(reply.find("Regenerating model."), std::string::npos) << reply;
  const std::string record = "记录 8";
  win::CopyDataStruct data{5, static_cast<std::uint32_t>(record.size()), record.data()};
  EXPECT_EQ(win::send_message(palette, win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data)),
            static_cast<win::LResult>(5000 + record.size()));
  for (const win::UniqueFd& connection : silent)
    EXPECT_FALSE(Answered(connection)) << "a silent client was waited for first";

  // Each is bounded: the host answers it once its time is up.
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        return std::all_of(silent.begin(), silent.end(),
                           [](const win::UniqueFd& connection) { return Answered(connection); });
      },
      kHostExitTimeoutMs));
  cad::testing::send_control(socket_path, "QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
}

}  // namespace

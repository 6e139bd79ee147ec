// The cadhost program driven from outside: a script that opens and saves a drawing, and
// a second process that finds the plug-in's palette and sends it a record.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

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
constexpr int kControlTimeoutMs = 20000;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends command lines to the host's control socket and reads its reply.
std::string control(const std::filesystem::path& socket_path, const std::string& lines) {
  win::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return "<no connection>";
  if (::send(fd.get(), lines.data(), lines.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(lines.size()))
    return "<not sent>";
  ::shutdown(fd.get(), SHUT_WR);
  std::string reply;
  char chunk[4096];
  for (;;) {
    pollfd wait{fd.get(), POLLIN, 0};
    if (::poll(&wait, 1, kControlTimeoutMs) <= 0)
      return reply + "<timed out>";
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n <= 0)
      return reply;
    reply.append(chunk, static_cast<size_t>(n));
  }
}

class CadHostProgramTest : public cad::testing::HostFixture {};

TEST_F(CadHostProgramTest, ScriptSavesAnEzdxfDrawingUnderANewNameLosslessly) {
  const auto in = work_ / "rich.dxf";
  const auto out = work_ / "saved.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() + "'" ATELION_SOURCE_DIR "/platform/cad/testdata/make_rich.py' '" +
      in.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto script = work_ / "save.scr";
  std::ofstream(script) << "OPEN\n" << in.string() << "\nSAVEAS\n\n" << out.string() << "\nQUIT\n";

  cad::testing::CommandRun run =
      cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Command: SAVEAS"), std::string::npos) << run.output;
  ASSERT_TRUE(std::filesystem::exists(out)) << run.output;

  cad::testing::CommandRun checked = cad::testing::run_command(
      cad::testing::python() + "'" ATELION_SOURCE_DIR "/platform/cad/testdata/check_dxf.py' '" +
      in.string() + "' '" + out.string() + "'");
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

TEST_F(CadHostProgramTest, AnotherProcessFindsThePaletteAndGetsItsAnswer) {
  add_entries({{"TestPlugin", TEST_PLUGIN, 2, false}});
  const auto log = work_ / "plugin.log";
  ::setenv("TEST_PLUGIN_LOG", log.c_str(), 1);
  const auto socket_path = work_ / "cadhost.sock";
  auto started = tests::ChildProcess::Start(CADHOST, {"--control", socket_path.string()});
  ::unsetenv("TEST_PLUGIN_LOG");
  ASSERT_TRUE(started.ok());
  tests::ChildProcess host = std::move(started).value();

  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(tests::WaitFor(
      [&] {
        const win::Hwnd set =
            win::find_window(std::nullopt, std::string_view("Test ATELION-STANDARD"));
        for (win::Hwnd child : win::enum_child_windows(set)) {
          if (win::get_window_text(child) == "(RIROVOZOZU)")
            palette = child;
        }
        return palette != win::kNoWindow && std::filesystem::exists(socket_path);
      },
      kHostStartTimeoutMs));
  const win::Hwnd set = win::get_parent(palette);
  EXPECT_EQ(win::get_class_name(win::get_owner(set)), "AfxMDIFrame110u");

  const std::string record = "记录 42";
  win::CopyDataStruct data{7, static_cast<std::uint32_t>(record.size()), record.data()};
  EXPECT_EQ(win::send_message(palette, win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data)),
            static_cast<win::LResult>(7000 + record.size()));

  const std::string reply = control(socket_path, "TESTHELLO\n");
  EXPECT_NE(reply.find("hello from the plug-in"), std::string::npos) << reply;
  control(socket_path, "QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(read_file(log), "init\nunload\n");
  EXPECT_FALSE(win::is_window(palette));
}

}  // namespace

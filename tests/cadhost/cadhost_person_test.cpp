// cadhost as a person meets it: typed into at a terminal (a pseudo-terminal here) or
// through a pipe, and told to QUIT with unsaved changes over its control socket.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/host/host_test_support.h"
#include "testkit/child_process.h"

namespace cad = platform::cad;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;
// How long the host may take to answer a typed line at the terminal.
constexpr int kTerminalReplyTimeoutMs = 20000;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// cadhost on a pseudo-terminal of its own, killed by its id when the holder goes.
class TerminalHost {
 public:
  TerminalHost(const std::string& program, const std::string& drawing) {
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execl(program.c_str(), program.c_str(), drawing.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;
  ~TerminalHost() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0)
      ::close(terminal_);
  }

  bool started() const { return pid_ > 0; }
  // Types a line as a person does: the terminal shows it as it goes.
  void Type(const std::string& line) {
    ASSERT_EQ(::write(terminal_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // What the screen showed since the last call, read until it ends with `end`.
  std::string ReadUntil(const std::string& end) {
    std::string shown;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminalReplyTimeoutMs);
    while (!(shown.size() >= end.size() &&
             shown.compare(shown.size() - end.size(), end.size(), end) == 0)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      pollfd ready{terminal_, POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0)
        break;
      char chunk[4096];
      const ssize_t n = ::read(terminal_, chunk, sizeof chunk);
      if (n <= 0)
        break;
      shown.append(chunk, static_cast<size_t>(n));
    }
    return shown;
  }
  // Its exit code once it ended, -1 when it did not within the time.
  int Wait() {
    for (int waited = 0; waited < kHostExitTimeoutMs; waited += 20) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      (void)ReadUntil("");  // keeps the terminal from filling up
      ::usleep(20 * 1000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;
};

class CadHostPersonTest : public cad::testing::HostFixture {};

// At a terminal the host shows "Command:" when it waits, and the lines a person typed
// appear once (the terminal's echo), not again from the host.
TEST_F(CadHostPersonTest, AtATerminalThePromptShowsAndTypedLinesAppearOnce) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  const std::string before = cad::testing::read_text(drawing);
  TerminalHost host(CADHOST, drawing.string());
  ASSERT_TRUE(host.started());
  ASSERT_NE(host.ReadUntil("Command: ").find("Command: "), std::string::npos);

  host.Type("REGEN\n");
  std::string shown = host.ReadUntil("Command: ");
  EXPECT_EQ(Count(shown, "REGEN"), 1u) << shown;
  EXPECT_NE(shown.find("Regenerating model."), std::string::npos) << shown;

  host.Type("LINE\n");
  shown = host.ReadUntil("Specify first point: ");
  EXPECT_EQ(Count(shown, "LINE"), 1u) << shown;
  host.Type("0,0\n");
  shown = host.ReadUntil("Specify next point or [Undo]: ");
  EXPECT_EQ(Count(shown, "0,0"), 1u) << shown;
  host.Type("5,5\n");
  (void)host.ReadUntil("Specify next point or [Undo]: ");  // keeps pace: echoes are counted above
  host.Type("\n");
  (void)host.ReadUntil("Command: ");  // keeps pace: echoes are counted above

  // The line made the drawing modified: QUIT asks first.
  host.Type("QUIT\n");
  shown = host.ReadUntil("Save changes to a.dxf? [Yes/No/Cancel] <Yes>: ");
  EXPECT_NE(shown.find("Save changes to a.dxf?"), std::string::npos) << shown;
  host.Type("N\n");
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(cad::testing::read_text(drawing), before);
}

// Through a pipe nothing shows what was typed: the host echoes it after "Command: ".
TEST_F(CadHostPersonTest, ThroughAPipeTheHostEchoesTypedLines) {
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kPipe;
  options.pipe_output = true;
  auto started = testkit::ChildProcess::Start(CADHOST, {}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(host.Write("REGEN\nQUIT\n").ok());
  bool echoed = false;
  for (;;) {
    platform::Result<std::string> line =
        host.ReadLine(std::chrono::milliseconds(kTerminalReplyTimeoutMs));
    if (!line.ok())
      break;
    echoed = echoed || line.value() == "Command: REGEN";
  }
  EXPECT_TRUE(echoed);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
}

// A control request's QUIT asks as CLOSE does; a request without the answer keeps the host
// with its changes, one with "Y" saves and ends it.
TEST_F(CadHostPersonTest, QuitOverTheControlSocketAsksAboutTheModifiedDrawing) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  const std::string before = cad::testing::read_text(drawing);
  const auto socket_path = work_ / "cadhost.sock";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--control", socket_path.string(), drawing.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket_path); }, kHostStartTimeoutMs));
  cad::testing::send_control(socket_path, "LINE 0,0 5,5\n\n");

  std::string reply = cad::testing::send_control(socket_path, "QUIT\n");
  EXPECT_TRUE(
      cad::testing::in_order(reply, {"Save changes to a.dxf? [Yes/No/Cancel] <Yes>: *Cancel*"}))
      << reply;
  reply = cad::testing::send_control(socket_path, "REGEN\n");
  EXPECT_NE(reply.find("Regenerating model."), std::string::npos) << reply;
  EXPECT_EQ(cad::testing::read_text(drawing), before);

  cad::testing::send_control(socket_path, "QUIT\nY\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_NE(cad::testing::read_text(drawing), before);
}

}  // namespace

// cadhost at a person's terminal (a pseudo-terminal here): Ctrl+C, a job of an interactive
// shell in the background and back in the foreground, a command that needs a drawing when
// none is open, SIGINT where there is no terminal, and `--send` where no host listens yet.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cad/host/host_test_support.h"
#include "platform/fs/attributes.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/terminal_child.h"
#include "testkit/terminal_shell.h"

namespace cad = platform::cad;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::chrono::milliseconds kScreenTimeout{20000};
constexpr int kHostExitTimeoutMs = 30000;
constexpr int kHostStartTimeoutMs = 30000;
constexpr const char* kQuestion = "Save changes to a.dxf? [Yes/No/Cancel] <Yes>: ";

// A program the test started through a shell, ended by its id however the test ends.
class Job {
 public:
  explicit Job(pid_t pid) : pid_(pid) {}
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() {
    if (pid_ > 0)
      ::kill(pid_, SIGKILL);  // the shell reaps it
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

class CadHostTerminalTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    drawing_ = work_ / "a.dxf";
    cad::testing::make_drawing(drawing_);
    before_ = cad::testing::read_text(drawing_);
  }
  // What the screen showed up to `end`; fails the test when it never came.
  static std::string Screen(testkit::TerminalChild& terminal, const std::string& end) {
    const std::string shown = terminal.ReadUntil(end, kScreenTimeout);
    EXPECT_THAT(shown, HasSubstr(end));
    return shown;
  }

  std::filesystem::path drawing_;
  std::string before_;
};

// Ctrl+C cancels the command whose prompt waits, as Esc does; at the host's prompt it asks
// as QUIT does, where Ctrl+C again cancels the QUIT and keeps the host with its change.
TEST_F(CadHostTerminalTest, CtrlCCancelsTheCommandAndAtThePromptAsksAsQuit) {
  auto started = testkit::TerminalChild::Start(CADHOST, {drawing_.string()});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalChild host = std::move(started).value();
  Screen(host, "Command: ");
  ASSERT_TRUE(host.Type("LINE\n").ok());
  Screen(host, "Specify first point: ");
  ASSERT_TRUE(host.Type("0,0\n").ok());
  Screen(host, "Specify next point or [Undo]: ");
  ASSERT_TRUE(host.Type("\x03").ok());
  EXPECT_THAT(Screen(host, "Command: "), HasSubstr("*Cancel*"));

  ASSERT_TRUE(host.Type("LINE\n").ok());
  Screen(host, "Specify first point: ");
  ASSERT_TRUE(host.Type("0,0\n").ok());
  Screen(host, "Specify next point or [Undo]: ");
  ASSERT_TRUE(host.Type("5,5\n").ok());
  Screen(host, "Specify next point or [Undo]: ");
  ASSERT_TRUE(host.Type("\n").ok());
  Screen(host, "Command: ");
  ASSERT_TRUE(host.Type("\x03").ok());
  Screen(host, kQuestion);
  ASSERT_TRUE(host.Type("\x03").ok());
  EXPECT_THAT(Screen(host, "Command: "), HasSubstr("*Cancel*"));
  ASSERT_TRUE(host.Type("REGEN\n").ok());
  EXPECT_THAT(Screen(host, "Command: "), HasSubstr("Regenerating model."));

  ASSERT_TRUE(host.Type("\x03").ok());
  Screen(host, kQuestion);
  ASSERT_TRUE(host.Type("N\n").ok());
  EXPECT_EQ(host.Wait(std::chrono::milliseconds(kHostExitTimeoutMs)), 0);
  EXPECT_EQ(cad::testing::read_text(drawing_), before_);
}

// Without a terminal SIGINT is no person's Ctrl+C: the host ends as after SIGTERM and says
// which drawing it closed with its change unsaved.
TEST_F(CadHostTerminalTest, SigintWithoutATerminalEndsAsSigtermAndNamesTheUnsavedDrawing) {
  const auto socket_path = work_ / "cadhost.sock";
  const auto errors = work_ / "cadhost.stderr";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.error_file = errors;
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--control", socket_path.string(), drawing_.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket_path); }, kHostStartTimeoutMs));
  cad::testing::send_control(socket_path, "LINE 0,0 5,5\n\n");

  ASSERT_EQ(::kill(host.pid(), SIGINT), 0);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  const std::string said = testkit::ReadFileBytes(errors);
  EXPECT_THAT(said, HasSubstr("cadhost: SIGINT: " + drawing_.string() +
                              " is closed without saving its changes"));
  EXPECT_EQ(cad::testing::read_text(drawing_), before_);
}

// A job in the background of an interactive shell reads nothing at the terminal and asks
// nothing there, also while lines for the shell wait in it: its dialog takes the unattended
// answer, which the sender is told, and it is never stopped for the terminal. Moved to the
// foreground it takes commands there, and back in the background it waits.
TEST_F(CadHostTerminalTest, InTheBackgroundOfAShellItNeitherReadsNorAsksAtTheTerminal) {
  add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  auto shell_started = testkit::TerminalShell::Start();
  ASSERT_TRUE(shell_started.ok()) << shell_started.error().message;
  testkit::TerminalShell shell = std::move(shell_started).value();
  const auto socket_path = work_ / "cadhost.sock";
  {
    Job host(
        shell.StartJob("'" CADHOST "' --control '" + socket_path.string() + "'", kScreenTimeout));
    ASSERT_GT(host.pid(), 0);
    ASSERT_TRUE(testkit::WaitFor([&] { return std::filesystem::exists(socket_path); },
                                 kHostStartTimeoutMs));
    // The shell waits for the job; the line after it waits in the terminal meanwhile.
    shell.Paste("wait " + std::to_string(host.pid()));
    const cad::testing::CommandRun about = cad::testing::run_command(
        "'" CADHOST "' --send '" + socket_path.string() + "' TLDIFFABOUT </dev/null");
    EXPECT_EQ(about.exit_code, 4) << about.output;
    EXPECT_THAT(about.output, HasSubstr("[关于软件] dialog, nobody to answer it => IDCANCEL"));
    cad::testing::send_control(socket_path, "QUIT\n");
    std::string shown;
    EXPECT_EQ(shell.ExitCode(kScreenTimeout, &shown), 0) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Stopped")));
  }

  Job host(shell.StartJob("'" CADHOST "' '" + drawing_.string() + "'", kScreenTimeout));
  ASSERT_GT(host.pid(), 0);
  testkit::TerminalChild& terminal = shell.terminal();
  ASSERT_TRUE(terminal.Type("fg\n").ok());
  Screen(terminal, "Command: ");
  ASSERT_TRUE(terminal.Type("REGEN\n").ok());
  EXPECT_THAT(Screen(terminal, "Command: "), HasSubstr("Regenerating model."));
  ASSERT_TRUE(terminal.Type("\x1a").ok());  // Ctrl+Z
  EXPECT_THAT(Screen(terminal, testkit::kShellPrompt), HasSubstr("Stopped"));
  std::string shown;
  EXPECT_EQ(shell.RunPasted("bg", kScreenTimeout, &shown), 0) << shown;
  EXPECT_EQ(shell.RunPasted("jobs", kScreenTimeout, &shown), 0) << shown;
  EXPECT_THAT(shown, HasSubstr("Running"));
  ASSERT_TRUE(terminal.Type("fg\n").ok());
  Screen(terminal, "Command: ");  // shown anew: the shell wrote on the terminal meanwhile
  ASSERT_TRUE(terminal.Type("QUIT\n").ok());
  Screen(terminal, testkit::kShellPrompt);
  // The status of fg is the host's.
  EXPECT_EQ(shell.RunPasted("(exit $?)", kScreenTimeout, &shown), 0) << shown;
}

// A command that needs a drawing says so when none is open and takes no more of the input
// that came with it: its answers do not run as commands, neither typed ahead at the
// terminal nor in a script, whose host then ends as failed.
TEST_F(CadHostTerminalTest, ACommandThatNeedsADrawingTakesNoFurtherInput) {
  auto started = testkit::TerminalChild::Start(CADHOST, {"--no-plugins"});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalChild host = std::move(started).value();
  Screen(host, "Command: ");
  ASSERT_TRUE(host.Type("LINE\n0,0\n5,5\n\n").ok());  // pasted at once
  std::string shown = Screen(host, "The input typed after it is not run.");
  EXPECT_THAT(shown, HasSubstr("LINE needs an open drawing, and none is open."));
  ASSERT_TRUE(host.Type("REGEN\n").ok());
  shown += Screen(host, "Regenerating model.");
  EXPECT_THAT(shown, Not(HasSubstr("Unknown command")));
  ASSERT_TRUE(host.Type("QUIT\n").ok());
  EXPECT_EQ(host.Wait(std::chrono::milliseconds(kHostExitTimeoutMs)), 0);

  const auto script = work_ / "line.scr";
  std::ofstream(script) << "LINE\n0,0\n5,5\n\nREGEN\n";
  const cad::testing::CommandRun run = cad::testing::run_command(
      "'" CADHOST "' --no-plugins --script '" + script.string() + "' </dev/null");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(cad::testing::in_order(run.output, {"LINE needs an open drawing, and none is open.",
                                                  "The rest of the script is not run."}))
      << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("Unknown command")));
  EXPECT_THAT(run.output, Not(HasSubstr("Regenerating model.")));
}

// QSAVE of a drawing opened read-only says so and asks for the new name as SAVEAS does (no
// format question takes the script's next line); the drawing's own file stays as it was.
TEST_F(CadHostTerminalTest, QsaveOfAReadOnlyDrawingAsksForANewName) {
  ASSERT_TRUE(platform::fs::set_read_only(drawing_, true).ok());
  const auto copy = work_ / "b.dxf";
  const auto script = work_ / "qsave.scr";
  std::ofstream(script) << "LINE\n0,0\n5,5\n\nQSAVE\n" << copy.string() << "\nQUIT\n";
  const cad::testing::CommandRun run =
      cad::testing::run_command("'" CADHOST "' --no-plugins --script '" + script.string() + "' '" +
                                drawing_.string() + "' </dev/null");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(cad::testing::in_order(
      run.output, {"a.dxf is read-only; save it under another name.",
                   "Save drawing as <" + drawing_.string() + ">: " + copy.string()}))
      << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("Enter file format")));
  EXPECT_THAT(run.output, Not(HasSubstr("closed without saving")));
  EXPECT_NE(cad::testing::lines_of(copy).find("(0.0, 0.0)-(5.0, 5.0)"), std::string::npos);
  EXPECT_EQ(cad::testing::read_text(drawing_), before_);
}

// `--send` where nobody listens fails at once with the reason: no socket there, a socket a
// killed host left, a file that is no socket, a folder that does not exist.
TEST_F(CadHostTerminalTest, SendSaysAtOnceWhenNobodyListens) {
  const auto left = work_ / "left.sock";
  {
    // Bound and closed without being removed, as a killed host leaves its socket.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, left.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  std::ofstream(work_ / "plain") << "no socket";
  const struct {
    const char* name;
    std::filesystem::path socket;
    std::string said;
  } cases[] = {
      {"no socket", work_ / "none.sock", "there is no socket there, and no host is starting"},
      {"a socket left", left, "the socket there is left from a host that ended"},
      {"a plain file", work_ / "plain", "the file there is no socket"},
      {"no folder", work_ / "no folder" / "cad.sock",
       "the folder " + (work_ / "no folder").string() + " does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cad::testing::CommandRun sent =
        cad::testing::run_command("'" CADHOST "' --send '" + c.socket.string() + "' REGEN 2>&1");
    EXPECT_EQ(sent.exit_code, 1);
    EXPECT_THAT(sent.output, HasSubstr("cadhost: no host "));
    EXPECT_THAT(sent.output, HasSubstr(c.socket.string() + ": " + c.said));
    EXPECT_THAT(sent.output, Not(HasSubstr("waiting")));
  }
  EXPECT_EQ(cad::testing::read_text(work_ / "plain"), "no socket");
}

// A host that is starting (here held reading its rules from a pipe, before it opens its
// socket) is waited for, and the wait is told; one that ends before it serves ends the
// wait with the reason.
TEST_F(CadHostTerminalTest, SendWaitsOnlyForAHostThatIsStarting) {
  const auto socket_path = work_ / "later.sock";
  const auto rules = work_ / "person.rules";
  const auto errors = work_ / "send.stderr";
  ASSERT_EQ(::mkfifo(rules.c_str(), 0600), 0);
  auto said = [&] { return testkit::ReadFileBytes(errors); };
  for (const bool serves : {true, false}) {
    SCOPED_TRACE(serves ? "the host serves" : "the host ends");
    std::filesystem::remove(errors);
    testkit::ChildOptions host_options;
    host_options.input = testkit::ChildInput::kNull;
    auto host = testkit::ChildProcess::Start(
        CADHOST, {"--user", rules.string(), "--control", socket_path.string()}, host_options);
    ASSERT_TRUE(host.ok());
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kNull;
    options.pipe_output = true;
    options.error_file = errors;
    auto sending =
        testkit::ChildProcess::Start(CADHOST, {"--send", socket_path.string(), "REGEN"}, options);
    ASSERT_TRUE(sending.ok());
    ASSERT_TRUE(
        testkit::WaitFor([&] { return said().find("does not listen yet") != std::string::npos; },
                         kHostStartTimeoutMs))
        << said();
    EXPECT_THAT(said(), HasSubstr("the host starting at " + socket_path.string()));
    if (serves) {
      std::ofstream(rules) << "box-containing 永不出现 => IDOK\n";
      platform::Result<std::string> reply =
          sending.value().ReadLine(std::chrono::milliseconds(kHostStartTimeoutMs));
      ASSERT_TRUE(reply.ok());
      EXPECT_EQ(reply.value(), "Command: REGEN");
      EXPECT_EQ(sending.value().Wait(kHostExitTimeoutMs), 0);
      ASSERT_EQ(::kill(host.value().pid(), SIGTERM), 0);
      EXPECT_EQ(host.value().Wait(kHostExitTimeoutMs), 0);
    } else {
      ASSERT_EQ(::kill(host.value().pid(), SIGKILL), 0);
      EXPECT_EQ(host.value().Wait(kHostExitTimeoutMs), -1);
      EXPECT_EQ(sending.value().Wait(kHostExitTimeoutMs), 1);
      EXPECT_THAT(said(), HasSubstr("cadhost: the host that was starting at " +
                                    socket_path.string() + " ended without serving it"));
    }
  }
}

}  // namespace

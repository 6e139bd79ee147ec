// cadhost as a person meets it: typed into at a terminal (a pseudo-terminal here) or
// through a pipe, told to QUIT with unsaved changes over its control socket, ended by
// Ctrl+D, the end of a script or the closing of its window, held by a dialog while
// `cadhost --send` waits for it, and the prompts of what a plug-in sends without echo.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/host/host_test_support.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/terminal_child.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;
// How long the host may take to answer a typed line at the terminal.
constexpr int kTerminalReplyTimeoutMs = 20000;
// How long `cadhost --send` may take before it counts as hanging.
constexpr int kSendEndTimeoutMs = 30000;

constexpr const char* kQuestion = "Save changes to a.dxf? [Yes/No/Cancel] <Yes>: ";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// cadhost on a pseudo-terminal of its own, killed by its id when the holder goes.
class TerminalHost {
 public:
  TerminalHost(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execv(program.c_str(), argv.data());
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
  pid_t pid() const { return pid_; }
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
  // What the screen showed until it held `text` and then came to the prompt `end`.
  std::string ReadPast(const std::string& text, const std::string& end) {
    std::string shown;
    for (;;) {
      const std::string more = ReadUntil(end);
      shown += more;
      if (more.empty() || shown.find(text) != std::string::npos)
        return shown;
    }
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

// Draws a line from the origin to `to` at the host's prompt.
void DrawLine(TerminalHost& host, const std::string& to) {
  // Keeps pace with the host: what it shows from here on is looked at by the caller.
  (void)host.ReadUntil("Command: ");
  host.Type("LINE\n0,0\n" + to + "\n\n");
  (void)host.ReadPast(to, "Command: ");  // keeps pace, as above
}

// After an answer that keeps the host: it is back at its prompt and regenerates.
void ExpectBackAtThePrompt(TerminalHost& host) {
  (void)host.ReadUntil("Command: ");  // keeps pace: the REGEN below shows the host is up
  host.Type("REGEN\n");
  const std::string shown = host.ReadPast("Regenerating model.", "Command: ");
  EXPECT_NE(shown.find("Regenerating model."), std::string::npos) << shown;
}

// The host's main window: other tests may run hosts of their own.
win::Hwnd MainWindowOf(pid_t pid) {
  win::Hwnd frame = win::kNoWindow;
  testkit::WaitFor(
      [&] {
        for (win::Hwnd top : win::enum_windows()) {
          win::ProcessId owner = 0;
          win::get_window_thread_process_id(top, &owner);
          if (owner == static_cast<win::ProcessId>(pid) &&
              win::get_class_name(top) == "AfxMDIFrame110u")
            frame = top;
        }
        return frame != win::kNoWindow;
      },
      kHostStartTimeoutMs);
  return frame;
}

// What `cadhost --send SOCKET LINE...` printed, and its exit code (-1: it did not end).
struct Sent {
  std::string output;
  int exit_code = -1;
};
Sent Send(const std::filesystem::path& socket, const std::vector<std::string>& lines) {
  std::vector<std::string> arguments = {"--send", socket.string()};
  arguments.insert(arguments.end(), lines.begin(), lines.end());
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.pipe_output = true;
  auto started = testkit::ChildProcess::Start(CADHOST, arguments, options);
  if (!started.ok())
    return {};
  testkit::ChildProcess send = std::move(started).value();
  Sent sent;
  for (;;) {
    platform::Result<std::string> line =
        send.ReadLine(std::chrono::milliseconds(kSendEndTimeoutMs));
    if (!line.ok())
      break;
    sent.output += line.value() + "\n";
  }
  sent.exit_code = send.Wait(kSendEndTimeoutMs);
  return sent;
}

class CadHostPersonTest : public cad::testing::HostFixture {};

// At a terminal the host shows "Command:" when it waits, and the lines a person typed
// appear once (the terminal's echo), not again from the host.
TEST_F(CadHostPersonTest, AtATerminalThePromptShowsAndTypedLinesAppearOnce) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  const std::string before = cad::testing::read_text(drawing);
  TerminalHost host(CADHOST, {drawing.string()});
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

// Lines typed ahead appeared on the screen before their prompts: each prompt gets its answer
// after it, as through a pipe, instead of running into the next prompt; and the host's last
// line ends, so that the shell's prompt starts a line of its own.
TEST_F(CadHostPersonTest, LinesTypedAheadFollowTheirPromptsAndTheLastLineEnds) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  auto started = testkit::TerminalChild::Start(CADHOST, {drawing.string()});
  ASSERT_TRUE(started.ok());
  testkit::TerminalChild host = std::move(started).value();
  const auto screen_wait = std::chrono::milliseconds(kTerminalReplyTimeoutMs);
  ASSERT_NE(host.ReadUntil("Command: ", screen_wait).find("Command: "), std::string::npos);

  ASSERT_TRUE(host.Type("ZOOM\nW\n0,0\n5,5\nQUIT\n").ok());
  EXPECT_EQ(host.Wait(std::chrono::milliseconds(kHostExitTimeoutMs)), 0);
  const std::string shown = host.ReadUntil("", screen_wait);  // all, the terminal closed
  for (const char* answered : {"<real time>: W\r\n", "Specify first corner: 0,0\r\n",
                               "Specify opposite corner: 5,5\r\n", "Command: QUIT\r\n"})
    EXPECT_NE(shown.find(answered), std::string::npos) << answered << "\n" << shown;
  EXPECT_EQ(shown.find(": Specify"), std::string::npos) << shown;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), '\n') << shown;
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

// Ctrl+D at the prompt is answered as QUIT: the question for the modified drawing, where
// Cancel, or the end of input again, keeps the host at its prompt with the change.
TEST_F(CadHostPersonTest, CtrlDAsksAsQuitAndCancelKeepsTheHost) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  const std::string before = cad::testing::read_text(drawing);
  TerminalHost host(CADHOST, {drawing.string()});
  ASSERT_TRUE(host.started());
  DrawLine(host, "5,5");

  for (const char* answer : {"C\n", "\x04"}) {
    SCOPED_TRACE(answer[0] == 'C' ? "Cancel" : "the end of input at the question");
    host.Type("\x04");
    std::string shown = host.ReadUntil(kQuestion);
    ASSERT_NE(shown.find(kQuestion), std::string::npos) << shown;
    host.Type(answer);
    ExpectBackAtThePrompt(host);
    EXPECT_EQ(cad::testing::read_text(drawing), before);
  }

  host.Type("\x04");
  ASSERT_NE(host.ReadUntil(kQuestion).find(kQuestion), std::string::npos);
  host.Type("Y\n");
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_NE(cad::testing::lines_of(drawing).find("(0.0, 0.0)-(5.0, 5.0)"), std::string::npos);
}

// A script that changes a drawing and has no QUIT: at a terminal the host stays at its
// prompt after it, where the change can still be saved; without one it ends with the
// script and says which drawing it closed with its change unsaved.
TEST_F(CadHostPersonTest, AScriptWithoutQuitNeverDropsAChangeInSilence) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  const std::string before = cad::testing::read_text(drawing);
  const auto script = work_ / "line.scr";
  std::ofstream(script) << "LINE\n0,0\n7,7\n\n";

  cad::testing::CommandRun run = cad::testing::run_command(
      "'" CADHOST "' --script '" + script.string() + "' '" + drawing.string() + "' </dev/null");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("cadhost: the script has ended: " + drawing.string() +
                            " is closed without saving its changes"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(cad::testing::read_text(drawing), before);

  TerminalHost host(CADHOST, {"--script", script.string(), drawing.string()});
  ASSERT_TRUE(host.started());
  host.Type("QSAVE\n");
  std::string shown = host.ReadPast("QSAVE", "Command: ");
  host.Type("QUIT\n");
  EXPECT_EQ(host.Wait(), 0) << shown;
  EXPECT_NE(cad::testing::lines_of(drawing).find("(0.0, 0.0)-(7.0, 7.0)"), std::string::npos)
      << shown;
}

// Closing the host's main window is answered as QUIT: Cancel keeps it open with the
// change, Yes saves it and ends the host.
TEST_F(CadHostPersonTest, ClosingTheMainWindowAsksAsQuit) {
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  const std::string before = cad::testing::read_text(drawing);
  TerminalHost host(CADHOST, {drawing.string()});
  ASSERT_TRUE(host.started());
  DrawLine(host, "3,4");
  const win::Hwnd frame = MainWindowOf(host.pid());
  ASSERT_NE(frame, win::kNoWindow);

  ASSERT_TRUE(win::post_message(frame, win::WM_CLOSE, 0, 0).ok());
  std::string shown = host.ReadUntil(kQuestion);
  ASSERT_NE(shown.find(kQuestion), std::string::npos) << shown;
  host.Type("Cancel\n");
  ExpectBackAtThePrompt(host);
  EXPECT_TRUE(win::is_window(frame));
  EXPECT_EQ(cad::testing::read_text(drawing), before);

  ASSERT_TRUE(win::post_message(frame, win::WM_CLOSE, 0, 0).ok());
  ASSERT_NE(host.ReadUntil(kQuestion).find(kQuestion), std::string::npos);
  host.Type("Y\n");
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_NE(cad::testing::lines_of(drawing).find("(0.0, 0.0)-(3.0, 4.0)"), std::string::npos);
}

// A request whose command waits in a dialog that nobody on the socket can answer is
// answered with what its earlier lines printed and the dialog the host waits in, and
// `--send` ends with its own exit code: at once when the person is asked at the host's
// terminal; after the host's bound when a rules file keeps the dialog up, and a request
// that comes meanwhile is told that its lines were not run.
TEST_F(CadHostPersonTest, SendEndsWithTheEarlierLinesWhenADialogHoldsTheHost) {
  add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  const auto socket_path = work_ / "cadhost.sock";
  const std::vector<std::string> held = {"Command: REGEN", "Regenerating model.",
                                         "Command: TLDIFFABOUT",
                                         "The host waits in dialog \"关于软件\".\n"};
  {
    SCOPED_TRACE("asked at the terminal");
    TerminalHost host(CADHOST, {"--control", socket_path.string()});
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(testkit::WaitFor([&] { return std::filesystem::exists(socket_path); },
                                 kHostStartTimeoutMs));
    const Sent sent = Send(socket_path, {"REGEN", "TLDIFFABOUT"});
    EXPECT_EQ(sent.exit_code, 3) << sent.output;
    EXPECT_TRUE(cad::testing::in_order(sent.output, held));
  }
  std::filesystem::remove(socket_path);  // the killed host left it

  SCOPED_TRACE("kept up by the rules");
  const auto rules = work_ / "person.rules";
  std::ofstream(rules) << "dialog #203 => wait 1 永不出现 | click 1\n";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--user", rules.string(), "--control", socket_path.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket_path); }, kHostStartTimeoutMs));
  Sent sent = Send(socket_path, {"REGEN", "TLDIFFABOUT"});
  EXPECT_EQ(sent.exit_code, 3) << sent.output;
  EXPECT_TRUE(cad::testing::in_order(sent.output, held));
  sent = Send(socket_path, {"REGEN"});
  EXPECT_EQ(sent.exit_code, 3) << sent.output;
  EXPECT_EQ(sent.output, "The host waits in dialog \"关于软件\"; these lines were not run.\n");
  ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
}

// The drawing compare's next difference, a changed item, zooms both drawings to it through
// ZOOM's window prompts, answered without echo: in a script and over `--send` alike, each
// prompt keeps a line of its own and the two zooms' prompts never run together.
TEST_F(CadHostPersonTest, TheCompareZoomsPromptsKeepTheirLinesInAScriptAndOverSend) {
  const auto a = work_ / "a.dwg";
  const auto b = work_ / "b.dwg";
  const auto make = work_ / "make.scr";
  std::ofstream(make) << "NEW\n.\nLINE\n0,0\n100,100\n\nSAVEAS\n\n"
                      << a.string() << "\nNEW\n.\nLINE\n0,0\n100,50\n50,0\n\nSAVEAS\n\n"
                      << b.string() << "\nQUIT\n";
  const cad::testing::CommandRun made = cad::testing::run_command(
      "'" CADHOST "' --no-plugins --script '" + make.string() + "' </dev/null 2>&1");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  const std::string compare = "TLDIFFBTT " + a.string() + " " + b.string();
  const std::string window_prompts =
      "Specify corner of window, enter a scale factor (nX or nXP), or\n"
      "[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>: \n"
      "Specify first corner: \nSpecify opposite corner: \n";

  const auto script = work_ / "compare.scr";
  std::ofstream(script) << compare << "\nTLDIFFNEXT\n";
  const cad::testing::CommandRun scripted = cad::testing::run_command(
      "'" CADHOST "' --script '" + script.string() + "' </dev/null 2>/dev/null");
  EXPECT_EQ(scripted.exit_code, 0) << scripted.output;

  const auto socket_path = work_ / "cadhost.sock";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  auto started =
      testkit::ChildProcess::Start(CADHOST, {"--control", socket_path.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  const Sent sent = Send(socket_path, {compare, "TLDIFFNEXT"});
  EXPECT_EQ(sent.exit_code, 0) << sent.output;
  ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);

  for (const auto& [how, output] :
       {std::pair<const char*, std::string>{"script", scripted.output}, {"--send", sent.output}}) {
    SCOPED_TRACE(how);
    EXPECT_NE(output.find(window_prompts + window_prompts), std::string::npos) << output;
    EXPECT_EQ(Count(output, "Specify first corner: "), 2u) << output;
  }
}

}  // namespace

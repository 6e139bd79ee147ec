// The cadhost program driven from outside: a script that opens and saves a drawing, and
// a second process that finds the plug-in's palette and sends it a record.
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/cad/host/host_test_support.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;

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

  // Without a terminal (at one, the host would stay at its prompt after the script).
  cad::testing::CommandRun run =
      cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "' </dev/null");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Command: SAVEAS"), std::string::npos) << run.output;
  ASSERT_TRUE(std::filesystem::exists(out)) << run.output;

  cad::testing::CommandRun checked = cad::testing::run_command(
      cad::testing::python() + "'" ATELION_SOURCE_DIR "/platform/cad/testdata/check_dxf.py' '" +
      in.string() + "' '" + out.string() + "'");
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

// SAVEAS onto a name that something other than a drawing file holds: each is refused with
// the reason, and the node stays what and where it was (no backup of it, no file in its
// place).
TEST_F(CadHostProgramTest, SaveAsOntoAPipeADeviceOrAFolderIsRefusedAndMovesNothing) {
  const auto fifo = work_ / "pipe.dwg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = work_ / "device.dwg";
  std::filesystem::create_symlink("/dev/null", device);
  const auto folder = work_ / "folder.dwg";
  std::filesystem::create_directory(folder);
  const auto drawing = work_ / "drawing.dwg";
  cad::testing::make_drawing(drawing);
  const auto script = work_ / "save.scr";
  std::ofstream out(script);
  for (const auto& target : {fifo, device, folder})
    out << "SAVEAS\n\n" << target.string() << "\n";
  out << "QUIT\n";
  out.close();

  cad::testing::CommandRun run = cad::testing::run_command(
      "'" CADHOST "' --script '" + script.string() + "' '" + drawing.string() + "' </dev/null");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const auto& target : {fifo, device, folder}) {
    SCOPED_TRACE(target.filename().string());
    EXPECT_NE(run.output.find("cannot save " + target.string() + ": not a regular file"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target).replace_extension(".bak")));
  }
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(device)));
  EXPECT_TRUE(std::filesystem::is_character_file(device));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  for (const auto& entry : std::filesystem::directory_iterator(work_))
    EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
}

// What a start-up script finds: the drawing named beside it is open when it runs, and
// "NEW ." starts from the built-in empty drawing also where the installed template is gone.
TEST_F(CadHostProgramTest, AStartUpScriptRunsInTheGivenDrawingAndNewDotNeedsNoTemplate) {
  const auto given = work_ / "given.dwg";
  cad::testing::make_drawing(given);
  std::filesystem::remove(install_ / "Template" / "acad.dwt");
  struct Case {
    const char* what;
    std::string commands;  // before the SAVEAS
    std::string drawing;   // named on the command line, or none
  };
  const Case cases[] = {
      {"script beside a drawing", "", given.string()},
      {"NEW without a template", "NEW\n.\n", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = work_ / ("saved" + std::to_string(++n) + ".dwg");
    const auto script = work_ / "start.scr";
    std::ofstream(script) << c.commands << "SAVEAS\n\n" << out.string() << "\nQUIT\n";
    std::string command = "'" CADHOST "' --script '" + script.string() + "'";
    if (!c.drawing.empty())
      command += " '" + c.drawing + "'";
    cad::testing::CommandRun run = cad::testing::run_command(command + " </dev/null");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(out)) << run.output;
  }
}

TEST_F(CadHostProgramTest, AnotherProcessFindsThePaletteAndGetsItsAnswer) {
  add_entries({{"TestPlugin", TEST_PLUGIN, 2, false}});
  const auto log = work_ / "plugin.log";
  ::setenv("TEST_PLUGIN_LOG", log.c_str(), 1);
  const auto socket_path = work_ / "cadhost.sock";
  testkit::ChildOptions output;
  output.pipe_output = true;
  const auto drawing = work_ / "a.dxf";
  cad::testing::make_drawing(drawing);
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--control", socket_path.string(), drawing.string()}, output);
  ::unsetenv("TEST_PLUGIN_LOG");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();

  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(testkit::WaitFor(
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

  const std::string reply = cad::testing::send_control(socket_path, "TESTHELLO\n");
  EXPECT_NE(reply.find("hello from the plug-in"), std::string::npos) << reply;

  // A command the palette starts takes its prompt's answer from the control socket, and the
  // request is answered with what its lines printed; the record's sender waits meanwhile.
  win::LResult run_answer = 0;
  std::thread sender([&] {
    const std::string line = "TESTPOINT\n";
    win::CopyDataStruct run{77, static_cast<std::uint32_t>(line.size()), line.data()};
    run_answer =
        win::send_message(palette, win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&run));
  });
  bool started_command = false;
  for (int i = 0; i < 200 && !started_command; ++i) {
    platform::Result<std::string> line =
        host.ReadLine(std::chrono::milliseconds(kHostStartTimeoutMs));
    if (!line.ok())
      break;
    started_command = line.value().find("Command: TESTPOINT") != std::string::npos;
  }
  if (!started_command) {
    ADD_FAILURE() << "the record's command did not start";
    sender.detach();
    return;
  }
  EXPECT_TRUE(cad::testing::in_order(
      cad::testing::send_control(socket_path, "3,4\n"),
      {"3,4\n", "[point] status 5100", "[point] 3.000000,4.000000", "[reactor] ended TESTPOINT"}));
  sender.join();
  EXPECT_EQ(run_answer, 1);
  // One that a request started has the request's lines only: the prompt is cancelled.
  EXPECT_TRUE(cad::testing::in_order(
      cad::testing::send_control(socket_path, "TESTPOINT\n"),
      {"Pick a point: *Cancel*", "[point] status -5002", "[reactor] cancelled TESTPOINT"}));

  cad::testing::send_control(socket_path, "QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(testkit::ReadFileBytes(log), "init\nunload\n");
  EXPECT_FALSE(win::is_window(palette));
}

// Started as the shell starts it (input at its end, no terminal, the control socket named by
// the environment), the host stays up until its window is closed or it is told to end, and
// unloads its plug-ins either way.
TEST_F(CadHostProgramTest, WithoutATerminalTheHostRunsUntilItsWindowClosesOrSigterm) {
  add_entries({{"TestPlugin", TEST_PLUGIN, 2, false}});
  for (const bool by_window : {true, false}) {
    SCOPED_TRACE(by_window ? "main window closed" : "SIGTERM");
    const auto log = work_ / "plugin.log";
    std::filesystem::remove(log);
    const auto socket_path = work_ / "cadhost.sock";
    ::setenv("TEST_PLUGIN_LOG", log.c_str(), 1);
    ::setenv("CADHOST_CONTROL", socket_path.c_str(), 1);
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kNull;
    auto started = testkit::ChildProcess::Start(CADHOST, {}, options);
    ::unsetenv("CADHOST_CONTROL");
    ::unsetenv("TEST_PLUGIN_LOG");
    ASSERT_TRUE(started.ok());
    testkit::ChildProcess host = std::move(started).value();
    ASSERT_TRUE(testkit::WaitFor([&] { return std::filesystem::exists(socket_path); },
                                 kHostStartTimeoutMs));

    // Its input ended long ago; it still takes commands.
    const std::string reply = cad::testing::send_control(socket_path, "TESTHELLO\n");
    EXPECT_NE(reply.find("hello from the plug-in"), std::string::npos) << reply;

    if (by_window) {
      // Other tests may run hosts of their own: this host's frame is the one of its process.
      win::Hwnd frame = win::kNoWindow;
      for (win::Hwnd top : win::enum_windows()) {
        win::ProcessId owner = 0;
        win::get_window_thread_process_id(top, &owner);
        if (owner == static_cast<win::ProcessId>(host.pid()) &&
            win::get_class_name(top) == "AfxMDIFrame110u")
          frame = top;
      }
      ASSERT_NE(frame, win::kNoWindow);
      ASSERT_TRUE(win::post_message(frame, win::WM_CLOSE, 0, 0).ok());
    } else {
      ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
    }
    EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
    EXPECT_EQ(testkit::ReadFileBytes(log), "init\nunload\n");
  }
}

// `cadhost --send` is the host's own client of its control socket: started right after the
// host, before it has opened its socket, it waits for it; each argument is one line, and
// what the host printed comes back on standard output. Without a socket it shows its usage.
TEST_F(CadHostProgramTest, SendTypesItsLinesIntoARunningHostAndPrintsTheReply) {
  const auto socket_path = work_ / "cadhost.sock";
  const auto drawing = work_ / "a.dwg";
  cad::testing::make_drawing(drawing);
  const std::string send = "'" CADHOST "' --send '" + socket_path.string() + "' ";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--no-plugins", "--control", socket_path.string(), drawing.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();

  cad::testing::CommandRun drawn = cad::testing::run_command(send + "LINE 10,20 300,200 '' QSAVE");
  EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
  EXPECT_TRUE(cad::testing::in_order(drawn.standard_output, {"LINE", "QSAVE"}))
      << drawn.standard_output;
  cad::testing::CommandRun found = cad::testing::run_python_code(
      "import ezdxf, sys\n"
      "lines = ezdxf.readfile(sys.argv[1]).modelspace().query('LINE')\n"
      "print([(tuple(l.dxf.start)[:2], tuple(l.dxf.end)[:2]) for l in lines])\n",
      {drawing.string()});
  EXPECT_NE(found.standard_output.find("((10.0, 20.0), (300.0, 200.0))"), std::string::npos)
      << found.output;

  cad::testing::CommandRun quit = cad::testing::run_command(send + "QUIT");
  EXPECT_EQ(quit.exit_code, 0) << quit.output;
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);

  cad::testing::CommandRun usage = cad::testing::run_command("'" CADHOST "' --send");
  EXPECT_EQ(usage.exit_code, 2) << usage.output;
  EXPECT_NE(usage.output.find("cadhost --send SOCKET LINE..."), std::string::npos);
}

}  // namespace

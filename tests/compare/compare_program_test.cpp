// The drawing compare in a running cadhost, driven over its control socket as another
// program drives it: a comparison answered Yes (by the default button: nobody is at the
// terminal) leaves the pair tiled and recoloured. The test saves copies of both drawings,
// reads them with ezdxf, and plots them to PNG pictures.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "compare/engine/test_support.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/plot/plot_engine.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;

// "layer NAME" or "entity HANDLE" -> colour, as ezdxf reads the drawing.
std::map<std::string, std::string> Colours(const std::filesystem::path& drawing) {
  cad::testing::CommandRun run = cad::testing::run_command(
      cad::testing::python() + "'" ATELION_SOURCE_DIR "/tests/compare/read_colours.py' '" +
      drawing.string() + "'");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::map<std::string, std::string> colours;
  std::istringstream lines(run.output);
  std::string kind, name, colour;
  while (lines >> kind >> name >> colour)
    colours[kind + " " + name] = colour;
  return colours;
}

// The drawing's frame window in the MDI client, by its title.
win::Hwnd DocumentFrame(const std::string& title) {
  for (win::Hwnd top : win::enum_windows()) {
    if (win::get_class_name(top) != "AfxMDIFrame110u")
      continue;
    for (win::Hwnd child : win::enum_child_windows(top)) {
      if (win::get_class_name(child) == "AfxMDIChildWnd" && win::get_window_text(child) == title)
        return child;
    }
  }
  return win::kNoWindow;
}

// A picture of the whole drawing, for people to look at.
void Plot(const std::filesystem::path& drawing, const std::filesystem::path& png) {
  cad::Database db;
  ASSERT_TRUE(db.read_dxf_file(drawing).ok());
  cad::plot::PlotRequest request;
  request.settings.plot_type = cad::plot::PlotType::kWindow;
  request.settings.window_min = {-20, -60};
  request.settings.window_max = {130, 260};
  request.settings.use_standard_scale = true;
  request.settings.standard_scale = 0;  // fit
  request.settings.centered = true;
  request.media =
      *cad::plot::find_media(cad::plot::iso_pen_plotter_media(), "ISO_A4_(210.00_x_297.00_MM)");
  request.format = cad::plot::PlotFormat::kPng;
  request.output = png;
  request.dots_per_inch = 50;
  ASSERT_TRUE(cad::plot::plot_layout(db, request).ok());
}

// The top-level dialog windows of a process.
std::vector<win::Hwnd> DialogsOf(pid_t pid) {
  std::vector<win::Hwnd> dialogs;
  for (win::Hwnd top : win::enum_windows()) {
    win::ProcessId owner = 0;
    win::get_window_thread_process_id(top, &owner);
    if (owner == static_cast<win::ProcessId>(pid) && win::get_class_name(top) == "#32770")
      dialogs.push_back(top);
  }
  return dialogs;
}

class CompareProgramTest : public cad::testing::HostFixture {};

}  // namespace

// The About box waits for a person who keeps it up; SIGTERM ends the host all the same,
// cleanly.
TEST_F(CompareProgramTest, SigtermEndsTheHostWhileTheAboutBoxIsUp) {
  add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  const auto rules = work_ / "person.rules";
  // The person keeps the box up: what they wait for never shows.
  std::ofstream(rules) << "dialog #203 => wait 1 永不出现 | click 1\n";
  {
    const auto socket_path = work_ / "cadhost.sock";
    const std::vector<std::string> arguments = {"--control", socket_path.string(), "--user",
                                                rules.string()};
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kNull;
    auto started = testkit::ChildProcess::Start(CADHOST, arguments, options);
    ASSERT_TRUE(started.ok());
    testkit::ChildProcess host = std::move(started).value();
    ASSERT_TRUE(testkit::WaitFor([&] { return std::filesystem::exists(socket_path); },
                                 kHostStartTimeoutMs));
    // The request is answered only when the box goes.
    std::string reply;
    std::thread typist([&] { reply = cad::testing::send_control(socket_path, "TLDIFFABOUT\n"); });
    const bool shown =
        testkit::WaitFor([&] { return !DialogsOf(host.pid()).empty(); }, kHostStartTimeoutMs);
    EXPECT_TRUE(shown);
    ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
    EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
    typist.join();
    EXPECT_EQ(reply.find("<timed out>"), std::string::npos) << reply;
  }
}

TEST_F(CompareProgramTest, AYesTilesThePairAndTheSavedCopiesCarryTheColours) {
  add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  ASSERT_EQ(compare::testing::RunFixtureScript("make_walk_pair.py", {work_.string()}).exit_code, 0);
  const auto drawing1 = work_ / "walk1.dwg";
  const auto drawing2 = work_ / "walk2.dwg";
  const std::string bytes1 = testkit::ReadFileBytes(drawing1);
  const std::string bytes2 = testkit::ReadFileBytes(drawing2);
  // handle -> "changed CIRCLE", "only1 POINT", ...
  std::map<std::string, std::string> where;
  for (const std::string& line : compare::testing::ReadLines((work_ / "walk.txt").string()))
    where[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  const auto other = work_ / "other.dxf";
  cad::testing::make_drawing(other);

  const auto socket_path = work_ / "cadhost.sock";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.error_file = work_ / "cadhost.stderr";
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--control", socket_path.string(), other.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket_path); }, kHostStartTimeoutMs));

  const std::string reply = cad::testing::send_control(
      socket_path, "TLDIFFBTT " + drawing1.string() + " " + drawing2.string() + "\n");
  // Both drawings got their mark commands (the last one regenerates).
  size_t regenerated = 0;
  for (size_t at = reply.find("Regenerating model."); at != std::string::npos;
       at = reply.find("Regenerating model.", at + 1))
    ++regenerated;
  EXPECT_EQ(regenerated, 2u) << reply;
  EXPECT_EQ(reply.find("Unknown command"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("*Cancel*"), std::string::npos) << reply;
  // Nobody is at a terminal: the result's box and its answer are on standard error too.
  const std::string errors = testkit::ReadFileBytes(work_ / "cadhost.stderr");
  EXPECT_TRUE(
      cad::testing::in_order(errors, {"[AutoCAD] \n文件1与文件2的实体有(",
                                      ")处不同的地方，是否立即打开对比文件进行浏览？ => IDYES"}))
      << errors;

  const win::Hwnd frame1 = DocumentFrame("walk1.dwg");
  const win::Hwnd frame2 = DocumentFrame("walk2.dwg");
  const win::Hwnd frame_other = DocumentFrame("other.dxf");
  ASSERT_NE(frame1, win::kNoWindow);
  ASSERT_NE(frame2, win::kNoWindow);
  EXPECT_FALSE(win::is_iconic(frame1));
  EXPECT_FALSE(win::is_iconic(frame2));
  EXPECT_TRUE(win::is_iconic(frame_other));
  const win::Rect r1 = win::get_window_rect(frame1);
  const win::Rect r2 = win::get_window_rect(frame2);
  EXPECT_TRUE(r1.right <= r2.left || r2.right <= r1.left) << "not side by side";

  // Drawing 2 is the active one: saved as a copy and closed, then drawing 1.
  const auto copy1 = work_ / "copy1.dwg";
  const auto copy2 = work_ / "copy2.dwg";
  const std::string saved = cad::testing::send_control(
      socket_path, "SAVEAS\n\n" + copy2.string() + "\nCLOSE\nSAVEAS\n\n" + copy1.string() + "\n");
  cad::testing::send_control(socket_path, "QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  ASSERT_TRUE(std::filesystem::exists(copy1)) << saved;
  ASSERT_TRUE(std::filesystem::exists(copy2)) << saved;
  // Nothing was written to the compared files.
  EXPECT_EQ(testkit::ReadFileBytes(drawing1), bytes1);
  EXPECT_EQ(testkit::ReadFileBytes(drawing2), bytes2);

  const struct {
    std::filesystem::path copy;
    const char* own_list;
    const char* own_colour;
  } copies[] = {{copy1, "only1", "0,0,255"}, {copy2, "only2", "255,0,0"}};
  for (const auto& c : copies) {
    SCOPED_TRACE(c.copy.filename().string());
    const std::map<std::string, std::string> colours = Colours(c.copy);
    for (const auto& [key, colour] : colours) {
      if (key.rfind("layer ", 0) == 0) {
        EXPECT_EQ(colour, "127,127,127") << key;
      }
    }
    for (const auto& [handle, what] : where) {
      auto found = colours.find("entity " + handle);
      if (found == colours.end())
        continue;  // not in this drawing
      const std::string list = what.substr(0, what.find(' '));
      if (list == "changed")
        EXPECT_EQ(found->second, "0,255,0") << what;
      else if (what == "only1 LINE")  // on a locked layer: left as it is
        EXPECT_EQ(found->second, "bylayer") << what;
      else if (list == c.own_list)
        EXPECT_EQ(found->second, c.own_colour) << what;
      else
        EXPECT_EQ(found->second, "bylayer") << what;
    }
    Plot(c.copy, work_ / (c.copy.stem().string() + ".png"));
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      Plot(c.copy, std::filesystem::path(keep) / (c.copy.stem().string() + ".png"));
  }
}

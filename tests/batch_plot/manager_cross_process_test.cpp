// The batch plot manager's buttons with a user at the host: a drawing the user has open
// through a recognition, a run and a preview; pdfFactory's PDFs on a clipboard the user
// uses too; the split button and the grid's pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "common/handoff/codes.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/win/clipboard.h"
#include "platform/win/clipboard_viewers.h"
#include "testkit/file_bytes.h"
#include "tests/batch_plot/batch_plot_fixture.h"

namespace {

using acorel_tests::kControlBox;
using batch_plot_testing::BatchPlotCrossProcessTest;
using batch_plot_testing::kHostExitTimeoutMs;
using batch_plot_testing::kRunTimeoutMs;
using batch_plot_testing::PlotParameters;
using batch_plot_testing::WriteBatch;
using batch_plot_testing::WritePlotSettings;
namespace cad = platform::cad;
namespace win = platform::win;
namespace fs = std::filesystem;
namespace plot = platform::cad::plot;

// The user has a drawing of the batch open, with changes not saved. A recognition over two
// drawings, a plot run that stamps the frames and erases the signature placeholders, and a
// preview each work in it and leave it open as the user left it: the user's changes are
// there, the run's stamps and erasures are not, and a save then stores no trace of them.
TEST_F(BatchPlotCrossProcessTest, AUsersOpenDrawingKeepsItsChangesAndNoneOfTheRuns) {
  const fs::path own = work_ / "ua.dwg";
  const fs::path second = work_ / "second.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_stamp_drawing.py' '" + own.string() +
      "' && " + cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" +
      (work_ / "first.dwg").string() + "' '" + second.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const fs::path sets = handoff_ / "VantorPlotSet.ini";
  fs::copy_file(ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/plot_sets/VantorPlotSet.ini", sets,
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(platform::profile::write_string(sets, "Setting", "BARCODE",
                                              "1|{条码}|001|0.5|0|2.5|-2|0||0.5|-2.5|2|1")
                  .ok());
  ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                 {"CreateDwg", "0"},
                                 {"CreateDwf", "0"},
                                 {"CreatePlt", "0"},
                                 {"ShowBtnSave", "0"},
                                 {"ShowBtnAuto", "1"},
                                 {"ShowBarcode", "0"},
                                 {"HalfPDU", "1"}})
                  .ok());
  ASSERT_TRUE(
      WriteBatch({{"ua.dwg", own.string(), 11, 1}, {"second.dwg", second.string(), 12, 1}}).ok());
  fs::remove(handoff_ / "TmpResultData.ini");  // the frames come from the recognition

  // Both drawings (ticked as they come) recognised, every frame plotted, then previewed.
  rules_ = work_ / "user.rules";
  std::ofstream(rules_) << "box " << kControlBox
                        << " => IDOK\n"
                           "box 打印完成！ => IDOK\n"
                           "dialog #39000 => click 1\n"
                           "dialog #39131 => click 39260 | click 39237 | click 39238\n";
  // The person at the keyboard: the user's own changes (a line and the line type scale),
  // then the command.
  const fs::path script = work_ / "user.scr";
  std::ofstream(script) << "LINE\n600,600\n700,650\n\nLTSCALE\n7\nAcorelVantorPlot\n";
  socket_ = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  testkit::ChildOptions options;
  options.pipe_output = true;
  auto started = testkit::ChildProcess::Start(
      (install_ / "acad.exe").string(),
      {"--user", rules_.string(), "--script", script.string(), own.string()}, options);
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  // The manager's buttons are clicked once the script has ended and the host waits.
  std::string printed;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (platform::Result<std::string> line = host.ReadLine(std::chrono::milliseconds(10));
             line.ok(); line = host.ReadLine(std::chrono::milliseconds(10)))
          printed += line.value() + "\n";
        return fs::exists(socket_) && Transcript().find("打印完成！") != std::string::npos;
      },
      kRunTimeoutMs))
      << Transcript();
  Type("REGEN\n");  // answered once the clicks' handlers have returned
  for (platform::Result<std::string> line = host.ReadLine(std::chrono::milliseconds(100));
       line.ok(); line = host.ReadLine(std::chrono::milliseconds(100)))
    printed += line.value() + "\n";
  // The preview's prompt, at the user's drawing, finds no one at the keyboard: cancelled.
  EXPECT_NE(printed.find("开始预览【PDF】"), std::string::npos) << printed;
  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  // Named by the template of half-made drawings (HalfPDU 1).
  const fs::path pdf = folder / "A-01(半成品) 平面图.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << printed;
  // The run stamped the frame: the code is in the PDF.
  const fs::path page = work_ / "ua-page";
  ASSERT_EQ(cad::testing::run_command("pdftoppm -r 300 -png -singlefile '" + pdf.string() + "' '" +
                                      page.string() + "'")
                .exit_code,
            0);
  const std::string scanned = cad::testing::command_output("zbarimg --quiet --raw -Sbinary '" +
                                                           page.string() + ".png' 2>/dev/null");
  EXPECT_EQ(scanned.substr(0, 13).find_first_not_of("0123456789"), std::string::npos) << scanned;
  EXPECT_EQ(scanned.substr(2, 6), "000011");

  // The user's drawing is still open, in memory: OPEN makes it active, its scale is the
  // user's, and saving it stores the user's line and the placeholders, no stamp.
  Type("OPEN\n" + own.string() + "\n");
  EXPECT_NE(Type("LTSCALE\n\n").find("<7"), std::string::npos);
  Type("QSAVE\n");
  cad::testing::CommandRun saved = cad::testing::run_command(
      cad::testing::python() +
      "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); m=d.modelspace(); "
      "print(len(m.query('LINE')), sorted(t.dxf.text for t in m.query('TEXT')), "
      "len([e for e in m if e.dxf.layer=='VEVuzAdurozEreZizud']), "
      "d.layers.get('TLTUQIAN').is_on(), d.header['\\$LTSCALE'])\" '" +
      own.string() + "'");
  EXPECT_EQ(saved.output, "1 ['[签名]', '{条码}'] 0 True 7.0\n") << saved.output;

  Quit(host, "QUIT\n");
}

// One drawing of two frames the check listed, plotted to PDF through pdfFactory, which puts
// each frame's PDF on the clipboard while the plot runs.
class PdfFactoryClipboardTest : public BatchPlotCrossProcessTest {
 protected:
  void SetUp() override {
    BatchPlotCrossProcessTest::SetUp();
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" +
        (work_ / "first.dwg").string() + "' '" + (work_ / "second.dwg").string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    plot::PrinterInstall install;
    install.name = "pdfFactory Pro";
    install.driver = plot::PrinterDriver::kPdfFactory;
    ASSERT_TRUE(plot::install_printer(install).ok());
    std::string sets = testkit::ReadFileBytes(
        ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/plot_sets/VantorPlotSet.ini");
    const std::string shipped =
        "Tovra PDF.pc3|ISO full bleed A3 (420.00 x 297.00 "
        "mm)|ISO_full_bleed_A3_(420.00_x_297.00_MM)";
    ASSERT_NE(sets.find(shipped), std::string::npos);
    sets.replace(sets.find(shipped), shipped.size(), "pdfFactory Pro|A3|A3");
    std::ofstream(handoff_ / "VantorPlotSet.ini", std::ios::binary | std::ios::trunc) << sets;
    ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                   {"CreateDwg", "0"},
                                   {"CreateDwf", "0"},
                                   {"CreatePlt", "0"},
                                   {"ShowBtnSave", "0"}})
                    .ok());
    ASSERT_TRUE(WriteBatch({{"first.dwg", (work_ / "first.dwg").string(), 11, 2}}).ok());
    ASSERT_NO_FATAL_FAILURE(WriteCheckedFrames(
        {{"平面图", "A-01", "0,0,420,297"}, {"立面图", "A-02", "703,0,1000,420"}}));
  }
};

// The user copies two PDFs in a file manager just as pdfFactory's first list arrives (a
// viewer of the clipboard behind the manager's, which puts them there when it sees
// pdfFactory's): one of the drawing's name but older than the plot, one of another name.
// Neither becomes the frame's PDF or is deleted; the second frame gets the file its plot
// made; the first, whose PDF never came, is not made and the run's last box names it; a PDF
// of the drawing's name the user copies after the run is no frame's either.
TEST_F(PdfFactoryClipboardTest, AFrameTakesOnlyTheFileItsPlotMade) {
  const fs::path users = work_ / "users";
  fs::create_directories(users);
  const fs::path sameName = users / "first.pdf";
  const fs::path other = users / "other.pdf";
  std::ofstream(sameName) << "%PDF-1.4 the user's";
  std::ofstream(other) << "%PDF-1.4 the user's other";
  fs::last_write_time(sameName, fs::file_time_type::clock::now() - std::chrono::hours(1));
  // The user's file manager, in the chain before the manager joins it.
  win::Hwnd next = win::kNoWindow;
  bool copied = false;
  win::CreateParams params;
  params.class_name = "UsersFileManager";
  const win::Hwnd viewer =
      win::create_window(
          params,
          [&](win::Hwnd, win::Uint message, win::WParam wparam,
              win::LParam lparam) -> win::LResult {
            if (message == win::WM_CHANGECBCHAIN) {
              if (static_cast<win::Hwnd>(wparam) == next)
                next = static_cast<win::Hwnd>(lparam);
              else if (next != win::kNoWindow)
                win::send_message(next, message, wparam, lparam);
              return 0;
            }
            if (message != win::WM_DRAWCLIPBOARD)
              return 0;
            if (!copied) {
              auto clipboard = win::Clipboard::open(win::kNoWindow);
              std::optional<std::string> drop =
                  clipboard.ok() ? clipboard.value().get_data(win::CF_HDROP) : std::nullopt;
              auto listed =
                  drop ? win::drag_query_files(*drop)
                       : platform::Result<std::vector<std::string>>(std::vector<std::string>{});
              if (clipboard.ok())
                (void)clipboard.value().close();  // only read: it has nothing to store
              if (listed.ok() && !listed.value().empty() &&
                  listed.value().front().find("pdfFactory") != std::string::npos) {
                copied = true;
                EXPECT_TRUE(win::put_files_on_clipboard(win::kNoWindow, {sameName, other}).ok());
              }
            }
            if (next != win::kNoWindow)
              win::send_message(next, message, wparam, lparam);
            return 0;
          })
          .value();
  next = win::set_clipboard_viewer(viewer);

  const char* keep = std::getenv("ATELION_UI_PNG_DIR");
  const fs::path picture = (keep ? fs::path(keep) : work_) / "dialog_39131_pdffactory.png";
  fs::remove(picture);
  std::optional<testkit::ChildProcess> host = StartHost(
      "box 打印完成！\\n\\n以下图幅打印失败，已取消：\\nA-01 平面图 => IDOK\n"
      "dialog #39131 => click 39237 | picture " +
      picture.string() + "\n");
  ASSERT_TRUE(host.has_value());
  // Typed from another thread: this one serves the viewer, to which the host sends while
  // the command runs.
  std::future<std::string> typed = std::async(std::launch::async, [&] {
    return cad::testing::send_control(socket_, "AcorelVantorPlot\n");
  });
  ASSERT_TRUE(PumpUntil(
      [&] {
        return typed.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               fs::exists(picture);
      },
      kRunTimeoutMs))
      << Transcript();
  EXPECT_TRUE(copied);

  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  EXPECT_EQ(testkit::ReadFileBytes(sameName), "%PDF-1.4 the user's");
  EXPECT_EQ(testkit::ReadFileBytes(other), "%PDF-1.4 the user's other");
  EXPECT_FALSE(fs::exists(folder / "A-01 平面图.pdf"));
  cad::testing::CommandRun text =
      cad::testing::run_command("pdftotext '" + (folder / "A-02 立面图.pdf").string() + "' -");
  EXPECT_NE(text.output.find("FRAME-TWO"), std::string::npos) << text.output;

  // After the run: the drawing's name, a new file, and still no frame's.
  const fs::path later = work_ / "later" / "first.pdf";
  fs::create_directories(later.parent_path());
  std::ofstream(later) << "%PDF-1.4 copied after the run";
  ASSERT_TRUE(win::put_files_on_clipboard(win::kNoWindow, {later}).ok());
  Type("REGEN\n");  // the host has served the clipboard's notice once it answers
  EXPECT_TRUE(fs::exists(later));
  EXPECT_FALSE(fs::exists(folder / "A-01 平面图.pdf"));

  // Cleanup: the viewer's checks are done.
  (void)win::change_clipboard_chain(viewer, next);
  (void)win::destroy_window(viewer);
  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

// "拆分识别" shows the whole of the current drawing.
TEST_F(BatchPlotCrossProcessTest, TheSplitButtonZoomsToTheDrawingsExtents) {
  const fs::path far = work_ / "far.dwg";
  ASSERT_EQ(cad::testing::run_command(cad::testing::python() +
                                      "-c \"import ezdxf,sys; d=ezdxf.new(); "
                                      "d.modelspace().add_line((5000,5000),(5100,5300)); "
                                      "d.saveas(sys.argv[1])\" '" +
                                      far.string() + "'")
                .exit_code,
            0);
  ASSERT_TRUE(WriteCmdSetIni(PlotParameters({{"T0_BlockName", "TK"}, {"CreatePdf", "1"}}),
                             Json::Value(Json::objectValue))
                  .ok());
  ASSERT_TRUE(WriteBatch({{"far.dwg", far.string(), 11, 1}}).ok());
  fs::remove(handoff_ / "TmpResultData.ini");
  std::optional<testkit::ChildProcess> host =
      StartHost("dialog #39131 => click 40010\n", {far.string()});
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(Type("VIEWCTR\n").find("5050"), std::string::npos);  // not yet
  const std::string zoomed = Type("AcorelVantorPlot\n");
  EXPECT_EQ(zoomed.find("全屏显示失败"), std::string::npos) << zoomed;
  const std::string centre = Type("VIEWCTR\n");
  EXPECT_NE(centre.find("VIEWCTR = 5050.0,5150.0,"), std::string::npos) << centre;
  Type("QUIT\n");
  EXPECT_EQ(host->Wait(kHostExitTimeoutMs), 0);
}

}  // namespace

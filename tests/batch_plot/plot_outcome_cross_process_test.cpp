// What a batch plot run tells and leaves when it cannot do all it was asked: a disk that
// fills up while a frame's PDF is written, a frame beside a text far too tall for the font
// engine, and a batch whose drawing path is too long to be read whole. Each in a cadhost
// started through "acad.exe" with the real plug-in, the person played from a rules file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "common/handoff/codes.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "testkit/file_bytes.h"
#include "testkit/file_size_limit.h"
#include "tests/batch_plot/batch_plot_fixture.h"

namespace {

using acorel_tests::kControlBox;
using batch_plot_testing::BatchPlotCrossProcessTest;
using batch_plot_testing::CheckedFrame;
using batch_plot_testing::kRunTimeoutMs;
using batch_plot_testing::PlotParameters;
using batch_plot_testing::WriteBatch;
using batch_plot_testing::WritePlotSettings;
namespace cad = platform::cad;
namespace fs = std::filesystem;

// A file larger than any the host writes in these tests: the host starts with it as its
// file-size limit (and SIGXFSZ ignored), and each run lowers it as a disk fills up.
constexpr std::size_t kRoomyLimitBytes = std::size_t{1} << 30;

class PlotOutcomeTest : public BatchPlotCrossProcessTest {
 protected:
  // The client's hand-off of one drawing as file 11, the frames the check listed in it,
  // and the plot settings: PDF and the frame drawing; with `handBack` the run ends with the
  // button that hands the results back to the client, else with its own closing message.
  void HandOver(const fs::path& drawing, const std::vector<CheckedFrame>& frames,
                bool handBack = false) {
    ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                   {"CreateDwg", "1"},
                                   {"CreateDwf", "0"},
                                   {"CreatePlt", "0"},
                                   {"ShowBtnSave", handBack ? "1" : "0"},
                                   {"FileNameTemplet", "{DrawCode} {DrawName}"}})
                    .ok());
    ASSERT_TRUE(WriteBatch({{drawing.filename().string(), drawing.string(), 11, 1}}).ok());
    fs::remove(handoff_ / "TmpResultData.ini");
    WriteCheckedFrames(frames);
  }
  // The message boxes the person was shown so far after the host's start-up, their texts
  // in order.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    std::ifstream in(rules_.string() + ".transcript");
    for (std::string line; std::getline(in, line);) {
      // "message|caption|text|answer", the text's line breaks written as "\n".
      if (line.rfind("message|", 0) != 0)
        continue;
      const size_t text = line.find('|', 8) + 1;
      std::string said = line.substr(text, line.find('|', text) - text);
      if (said != kControlBox)
        texts.push_back(std::move(said));
    }
    return texts;
  }
  // Whether a temporary file of a writer is left in `folder`.
  static bool TemporaryFileIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().find(".~") != std::string::npos)
        return true;
    return false;
  }
};

// The disk fills up while the first frame's PDF is written, wherever in the file that
// happens: no cut PDF (and no frame drawing) is left under the frame's name, the frame is
// cancelled, and the run's last box names it and the frame it did not reach, without
// "打印完成！". With room again the same manager makes both frames.
TEST_F(PlotOutcomeTest, AFullDiskLeavesNoCutPdfAndTheRunNamesTheFramesItLost) {
  const fs::path first = work_ / "first.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" +
      first.string() + "' '" + (work_ / "second.dwg").string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  HandOver(first, {{"平面图", "A-01", "0,0,420,297"}, {"立面图", "A-02", "703,0,1000,420"}});
  // Each manager plots at once and is closed again; the next command opens a new one.
  std::optional<testkit::FileSizeLimit> roomy(kRoomyLimitBytes);
  std::optional<testkit::ChildProcess> host = StartHost(
      "box 打印完成！ => IDOK\n"
      "box-containing 以下图幅打印失败 => IDOK\n"
      "box-containing 确定要关闭管理器吗 => IDYES\n"
      "dialog #39131 => click 39237 | click 2\n");
  roomy.reset();
  ASSERT_TRUE(host.has_value());
  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  const fs::path pdf = folder / "A-01 平面图.pdf";
  const fs::path frameDrawing = folder / "A-01 平面图.dwg";
  auto runWithRoom = [&](rlim_t bytes) {
    const rlimit limit{bytes, RLIM_INFINITY};
    EXPECT_EQ(::prlimit(host->pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    const size_t before = Boxes().size();
    Type("AcorelVantorPlot\n");
    EXPECT_TRUE(PumpUntil([&] { return Boxes().size() > before + 1; }, kRunTimeoutMs))
        << Transcript();
    return Boxes().at(before);  // then the question of the manager's close
  };

  // Plenty of room: the whole PDF, as the sizes below take it.
  EXPECT_EQ(runWithRoom(kRoomyLimitBytes), "打印完成！");
  ASSERT_TRUE(fs::exists(pdf));
  const std::uintmax_t whole = fs::file_size(pdf);
  for (std::uintmax_t room : {whole / 4, whole / 2, whole - whole / 8, whole - 1}) {
    SCOPED_TRACE(std::to_string(room) + " of " + std::to_string(whole) + " bytes");
    for (const auto& entry : fs::directory_iterator(folder))
      fs::remove(entry.path());
    EXPECT_EQ(runWithRoom(room),
              "以下图幅打印失败，已取消：\\nA-01 平面图\\n\\n打印已中止，其余1个图幅未打印。");
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(frameDrawing));
    EXPECT_FALSE(TemporaryFileIn(folder));
  }
  EXPECT_EQ(runWithRoom(kRoomyLimitBytes), "打印完成！");
  EXPECT_EQ(testkit::ReadFileBytes(pdf).substr(0, 5), "%PDF-");
  cad::testing::CommandRun text = cad::testing::run_command("pdftotext '" + pdf.string() + "' -");
  EXPECT_NE(text.output.find("FRAME-ONE"), std::string::npos) << text.output;

  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

// A window from the check's results that holds no area (one point, letters, no numbers)
// would plot a blank sheet: the frame fails, named in the run's last box, and nothing is
// made for it; the frame before it is plotted.
TEST_F(PlotOutcomeTest, AFrameWindowWithoutAreaFailsTheFrame) {
  const fs::path drawing = work_ / "first.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" +
      drawing.string() + "' '" + (work_ / "second.dwg").string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::optional<testkit::ChildProcess> host = StartHost(
      "box 打印完成！ => IDOK\n"
      "box-containing 以下图幅打印失败 => IDOK\n"
      "box-containing 确定要关闭管理器吗 => IDYES\n"
      "dialog #39131 => click 39237 | click 2\n");
  ASSERT_TRUE(host.has_value());
  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  for (const char* window : {"5,5,5,5", "a,b,c,d", "0,0,420", "nan,0,420,297"}) {
    SCOPED_TRACE(window);
    fs::remove_all(folder);  // the manager makes it again
    HandOver(drawing, {{"平面图", "A-01", "0,0,420,297"}, {"立面图", "A-02", window}});
    const size_t before = Boxes().size();
    const std::string printed = Type("AcorelVantorPlot\n");
    ASSERT_TRUE(PumpUntil([&] { return Boxes().size() > before + 1; }, kRunTimeoutMs))
        << Transcript();
    EXPECT_EQ(Boxes().at(before), "打印完成！\\n\\n以下图幅打印失败，已取消：\\nA-02 立面图");
    EXPECT_NE(printed.find("==错误：图幅[A-02 立面图]的打印范围["), std::string::npos) << printed;
    EXPECT_TRUE(fs::exists(folder / "A-01 平面图.pdf"));
    EXPECT_FALSE(fs::exists(folder / "A-02 立面图.pdf"));
    EXPECT_FALSE(fs::exists(folder / "A-02 立面图.dwg"));
  }
  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

// A text 100,000 units tall beside the frame is outside its window: the frame's PDF and
// its drawing are made and handed back as if the text were not there.
TEST_F(PlotOutcomeTest, AFrameBesideAVeryTallTextPlots) {
  const fs::path drawing = work_ / "tall.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_tall_text_drawing.py' '" +
      drawing.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  HandOver(drawing, {{"平面图", "A-01", "0,0,420,297"}}, true);
  std::optional<testkit::ChildProcess> host = StartHost(
      "box 操作完成！请保存并上传文件. => IDOK\n"
      "dialog #39131 => click 39237 | click 1\n");
  ASSERT_TRUE(host.has_value());
  Type("AcorelVantorPlot\n");
  ASSERT_TRUE(PumpUntil(
      [&] { return std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_CHECK_DONE) > 0; },
      kRunTimeoutMs))
      << Transcript();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"操作完成！请保存并上传文件."});

  const fs::path base = platform::fs::temp_folder() / "VantorPlotResult" / "A-01 平面图";
  EXPECT_EQ(fs::path(read_["FDwg11.PDF0"]), base.string() + ".pdf");
  cad::testing::CommandRun text =
      cad::testing::run_command("pdftotext '" + base.string() + ".pdf' -");
  EXPECT_NE(text.output.find("FRAME-ONE"), std::string::npos) << text.output;
  cad::testing::CommandRun audited = cad::testing::run_command(
      cad::testing::python() +
      "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
      "print(len(d.audit().errors), sorted(e.dxf.text for e in d.modelspace() "
      "if e.dxftype()=='TEXT'))\" '" +
      base.string() + ".dwg'");
  EXPECT_EQ(audited.output, "0 ['FRAME-ONE']\n");

  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

// A batch entry whose path is 3,000 characters long: cut to the 2,047 the plug-in reads, it
// would name another drawing that exists (whose frames would be plotted under the listed
// drawing's id). It is refused and told; the batch's other drawing is plotted.
TEST_F(PlotOutcomeTest, APathTooLongToBeReadWholeIsRefused) {
  // A drawing at a path of exactly 2,047 characters, and the listed path that begins so.
  fs::path deep = work_;
  while (deep.string().size() + 1 + 200 + 1 + 9 < 2047)
    deep /= std::string(200, 'd');
  deep /= std::string(2047 - deep.string().size() - 1 - 9 - 1, 'e');
  const fs::path cut = deep / "first.dwg";
  ASSERT_EQ(cut.string().size(), 2047u);
  fs::create_directories(deep);
  const fs::path second = work_ / "second.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" + cut.string() +
      "' '" + second.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string listed = cut.string() + "/" + std::string(3000 - 2048, 'x');
  ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                 {"CreateDwg", "0"},
                                 {"CreateDwf", "0"},
                                 {"CreatePlt", "0"},
                                 {"ShowBtnSave", "0"},
                                 {"FileNameTemplet", "{DrawCode} {DrawName}"}})
                  .ok());
  ASSERT_TRUE(
      WriteBatch({{"first.dwg", listed, 11, 1}, {"second.dwg", second.string(), 12, 1}}).ok());
  fs::remove(handoff_ / "TmpResultData.ini");  // the frames come from the recognition

  // Every drawing of the grid recognised, then plotted.
  std::optional<testkit::ChildProcess> host = StartHost(
      "box 打印完成！ => IDOK\n"
      "box-containing 确定要关闭管理器吗 => IDYES\n"
      "dialog #39000 => click 1\n"
      "dialog #39131 => click 39260 | click 39237 | click 2\n");
  ASSERT_TRUE(host.has_value());
  const std::string printed = Type("AcorelVantorPlot\n");
  EXPECT_NE(printed.find("\n==错误：图纸路径超过2047个字符，不予打印：" + listed + "\n"),
            std::string::npos)
      << printed.substr(0, 400);
  ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, kRunTimeoutMs)) << Transcript();
  EXPECT_EQ(Boxes().front(), "打印完成！");
  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  EXPECT_TRUE(fs::exists(folder / "B-01 剖面图.pdf"));
  EXPECT_FALSE(fs::exists(folder / "A-01 平面图.pdf"));
  EXPECT_FALSE(fs::exists(folder / "A-02 立面图.pdf"));

  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

}  // namespace

// The window each frame is plotted and cut out through, in a cadhost started through
// "acad.exe" with the real plug-in: frames mirrored as MIRROR leaves them beside others, and
// windows from the check's results that hold no area. The person plays from a rules file;
// the outputs are read as a person would: the PDF's text, its page as a picture, the frame
// drawing through ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "testkit/file_bytes.h"
#include "tests/batch_plot/batch_plot_fixture.h"

namespace {

using batch_plot_testing::BatchPlotCrossProcessTest;
using batch_plot_testing::kRunTimeoutMs;
using batch_plot_testing::WriteBatch;
using batch_plot_testing::WritePlotSettings;
namespace cad = platform::cad;
namespace fs = std::filesystem;

// Where the dark pixels of a PDF's first page lie, as fractions of the page's width and
// height (pdftoppm's grey picture); none when the page could not be rendered.
struct InkBox {
  double width = 0, height = 0;
};
std::optional<InkBox> InkOfPage(const fs::path& pdf, const fs::path& picture) {
  const cad::testing::CommandRun rendered = cad::testing::run_command(
      "pdftoppm -r 20 -gray -singlefile '" + pdf.string() + "' '" + picture.string() + "'");
  if (rendered.exit_code != 0)
    return std::nullopt;
  std::ifstream in(picture.string() + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();  // the one blank before the pixels
  if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255)
    return std::nullopt;
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] <
          128) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0)
    return InkBox{};
  return InkBox{static_cast<double>(right - left + 1) / width,
                static_cast<double>(bottom - top + 1) / height};
}

// The TEXT strings of a drawing's model space, sorted, as ezdxf reads them.
std::string TextsOfDrawing(const fs::path& drawing) {
  return cad::testing::run_command(
             cad::testing::python() +
             "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
             "print(len(d.audit().errors), sorted(e.dxf.text for e in d.modelspace() "
             "if e.dxftype()=='TEXT'))\" '" +
             drawing.string() + "'")
      .output;
}

// Three frames side by side, one as drawn, one mirrored in x, one in y: the manager
// recognises them, and each is plotted and cut out through its own border alone.
TEST_F(BatchPlotCrossProcessTest, MirroredFramesArePlottedThroughTheirOwnBorders) {
  const fs::path drawing = work_ / "mirrored.dwg";
  const cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_mirrored_drawing.py' '" +
      drawing.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                 {"CreateDwg", "1"},
                                 {"CreateDwf", "0"},
                                 {"CreatePlt", "0"},
                                 {"ShowBtnSave", "0"},
                                 {"FileNameTemplet", "{DrawCode} {DrawName}"}})
                  .ok());
  ASSERT_TRUE(WriteBatch({{"mirrored.dwg", drawing.string(), 11, 1}}).ok());
  fs::remove(handoff_ / "TmpResultData.ini");  // the frames come from the recognition

  std::optional<testkit::ChildProcess> host = StartHost(
      "box 打印完成！ => IDOK\n"
      "box-containing 确定要关闭管理器吗 => IDYES\n"
      "dialog #39000 => click 1\n"
      "dialog #39131 => click 39260 | click 39237 | click 2\n");
  ASSERT_TRUE(host.has_value());
  Type("AcorelVantorPlot\n");
  ASSERT_TRUE(PumpUntil([&] { return Transcript().find("打印完成！") != std::string::npos; },
                        kRunTimeoutMs))
      << Transcript();

  struct Frame {
    const char* name;
    const char* ownText;
  };
  const Frame frames[] = {
      {"A-01 一", "FRAME-ONE"}, {"A-02 二", "FRAME-TWO"}, {"A-03 三", "FRAME-THREE"}};
  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    const fs::path base = folder / frame.name;
    const cad::testing::CommandRun text =
        cad::testing::run_command("pdftotext '" + base.string() + ".pdf' -");
    ASSERT_EQ(text.exit_code, 0) << text.output;
    EXPECT_EQ(TextsOfDrawing(base.string() + ".dwg"), std::string("0 ['") + frame.ownText + "']\n");
    for (const Frame& other : frames) {
      const bool own = &other == &frame;
      EXPECT_EQ(text.output.find(other.ownText) != std::string::npos, own) << text.output;
    }
    // The border fills the sheet: not a strip of a window wider than the frame.
    const std::optional<InkBox> ink = InkOfPage(base.string() + ".pdf", work_ / frame.ownText);
    ASSERT_TRUE(ink.has_value());
    EXPECT_GT(ink->width, 0.8);
    EXPECT_GT(ink->height, 0.8);
  }

  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

}  // namespace

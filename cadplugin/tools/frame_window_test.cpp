#include "cadplugin/tools/frame_window.h"

#include <gtest/gtest.h>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/selection.h"

namespace cad = platform::cad;

namespace {

TEST(FrameWindowTest, IsAllDigits) {
  const struct {
    const char* text;
    bool digits;
  } cases[] = {{"12", true},  {"0", true},   {"", true},    {"1 2", false},
               {"A3", false}, {"３", false}, {"-1", false}, {"1.0", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsAllDigits(c.text), c.digits) << c.text;
}

class FrameWindowHostTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    drawing_ = work_ / "frame.dxf";
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/testdata/make_frame_window.py' '" +
        drawing_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    cad::HostOptions options;
    options.install_folder = install_;
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    platform::Result<cad::Document*> opened = host_->documents().open(drawing_);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    document_ = opened.value();
  }
  // ezdxf's view of a written drawing: entity types with their layers, then the base.
  static std::string written(const std::filesystem::path& file) {
    return cad::testing::run_python_code(
               "import ezdxf, sys\n"
               "d = ezdxf.readfile(sys.argv[1])\n"
               "print(sorted(e.dxftype() + ':' + e.dxf.layer for e in d.modelspace()))\n"
               "print(tuple(d.header['$INSBASE']), d.header['$INSUNITS'])\n",
               {file.string()})
        .output;
  }

  std::filesystem::path drawing_;
  std::unique_ptr<cad::CadHost> host_;
  cad::Document* document_ = nullptr;
};

TEST_F(FrameWindowHostTest, TheWindowsTextsHighestFirstWithoutTheLabel) {
  const struct {
    const char* name;
    cad::Point3d low, high;
    const char* label;
    int answer;
    const char* text;
  } cases[] = {
      {"values, a level text before the one read earlier",
       {110, 190, 0},
       {200, 215, 0},
       "图名",
       1,
       "注总平面甲布置图"},
      {"the label kept when another is asked",
       {110, 190, 0},
       {200, 215, 0},
       "",
       1,
       "注总平面图名甲布置图"},
      {"only the label", {145, 203, 0}, {155, 207, 0}, "图名", 1, ""},
      {"nothing", {500, 500, 0}, {600, 600, 0}, "图名", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cad::Point3d a{c.low.x, c.high.y, 0}, b{c.high.x, c.high.y, 0}, d{c.high.x, c.low.y, 0},
        e{c.low.x, c.low.y, 0};
    std::string out = "stale";
    EXPECT_EQ(CollectTextsInWindow(*host_, c.label, a, b, d, e, &out), c.answer);
    EXPECT_EQ(out, c.text);
    // The same through the texts kept by place.
    out = "stale";
    EXPECT_EQ(CollectTextsInWindow(WindowTexts(document_->database()), c.label, a, b, d, e, &out),
              c.answer);
    EXPECT_EQ(out, c.text);
  }
}

// The texts kept by place answer each window as the polygon selection does: a drawing of
// 1,200 texts and multiline texts on a grid, a sixth of them in a paper space, windows
// upright with texts on their edges, turned, crossed over, and around everything.
TEST_F(FrameWindowHostTest, TheTextsByPlaceAnswerEveryWindowAsThePolygonSelection) {
  const std::filesystem::path grid = work_ / "grid.dxf";
  const cad::testing::CommandRun made = cad::testing::run_python_code(
      "import ezdxf, sys\n"
      "doc = ezdxf.new('R2010')\n"
      "msp, sheet = doc.modelspace(), doc.layouts.new('Sheet')\n"
      "for i in range(40):\n"
      "    for j in range(30):\n"
      "        space = sheet if j >= 25 else msp\n"
      "        at = (i * 7.5, j * 5)\n"
      "        if (i + j) % 5 == 0:\n"
      "            space.add_mtext('m%d.%d' % (i, j), dxfattribs={'insert': at})\n"
      "        else:\n"
      "            space.add_text('t%d.%d' % (i, j), dxfattribs={'insert': at})\n"
      "    msp.add_line((i * 7.5, 0), (i * 7.5 + 3, 3))\n"
      "doc.saveas(sys.argv[1])\n",
      {grid.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  platform::Result<cad::Document*> opened = host_->documents().open(grid);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  const cad::Database& db = opened.value()->database();
  const WindowTexts texts(db);
  const cad::Filter kinds{{-4, "<OR"}, {0, "TEXT"}, {0, "MTEXT"}, {-4, "OR>"}};
  const struct {
    const char* name;
    std::vector<cad::Point3d> polygon;
  } windows[] = {
      {"upright, texts on its edges", {{15, 10, 0}, {60, 10, 0}, {60, 40, 0}, {15, 40, 0}}},
      {"upright, within one text's spacing", {{16, 11, 0}, {17, 11, 0}, {17, 12, 0}, {16, 12, 0}}},
      {"turned", {{150, 20, 0}, {200, 70, 0}, {150, 120, 0}, {100, 70, 0}}},
      {"turned, a thin strip", {{0, 0, 0}, {290, 140, 0}, {291, 138, 0}, {1, -2, 0}}},
      {"crossed over", {{30, 30, 0}, {90, 90, 0}, {90, 30, 0}, {30, 90, 0}}},
      {"around everything", {{-10, -10, 0}, {400, -10, 0}, {400, 200, 0}, {-10, 200, 0}}},
      {"the paper space's rows", {{-1, 124, 0}, {301, 124, 0}, {301, 146, 0}, {-1, 146, 0}}},
      {"outside", {{1000, 1000, 0}, {1100, 1000, 0}, {1100, 1100, 0}, {1000, 1100, 0}}},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    const std::vector<cad::ObjectId> selected =
        cad::select_entities(db, cad::SelectMode::kWindowPolygon, w.polygon, kinds);
    EXPECT_EQ(texts.Inside(w.polygon), selected) << selected.size() << " selected";
  }
  EXPECT_EQ(texts.Inside(windows[5].polygon).size(), 1200u);
  EXPECT_TRUE(texts.Inside(windows[7].polygon).empty());
}

TEST_F(FrameWindowHostTest, AModelSpaceWindowIsWrittenWithWhatCrossesIt) {
  const std::filesystem::path target = work_ / "out" / "frame-1.dwg";
  std::filesystem::create_directories(target.parent_path());
  ASSERT_TRUE(WblockWindowToFile(*host_, drawing_.string(), {0, 0, 0}, {420, 297, 0}, target))
      << host_->transcript();
  const std::string seen = written(target);
  EXPECT_NE(seen.find("'LINE:CROSS'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("'LWPOLYLINE:TK'"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("FAR"), std::string::npos) << seen;
  EXPECT_NE(seen.find("(0.0, 297.0, 0.0) 4"), std::string::npos) << seen;
  EXPECT_NE(host_->transcript().find("\n\t生成文件：" + target.string()), std::string::npos);
  // The target was opened and closed again; the processed drawing is active as before.
  EXPECT_EQ(host_->documents().count(), 1u);
  EXPECT_EQ(host_->documents().active(), document_);

  EXPECT_FALSE(WblockWindowToFile(*host_, drawing_.string(), {2000, 2000, 0}, {2100, 2100, 0},
                                  work_ / "empty.dwg"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "empty.dwg"));
}

TEST_F(FrameWindowHostTest, APaperSpaceLayoutWritesTheDrawingAsItIsAndLeavesItsFile) {
  ASSERT_TRUE(host_->layouts().set_current_layout(*document_, "Sheet").ok());
  const std::string before = cad::testing::read_text(drawing_);
  const std::filesystem::path target = work_ / "sheet.dwg";
  ASSERT_TRUE(WblockWindowToFile(*host_, drawing_.string(), {0, 0, 0}, {420, 297, 0}, target));
  EXPECT_NE(written(target).find("'CIRCLE:FAR'"), std::string::npos);
  EXPECT_EQ(cad::testing::read_text(drawing_), before);
}

}  // namespace

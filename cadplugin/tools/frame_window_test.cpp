#include "cadplugin/tools/frame_window.h"

#include <gtest/gtest.h>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"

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
    std::string out = "stale";
    const int answer =
        CollectTextsInWindow(*host_, c.label, {c.low.x, c.high.y, 0}, {c.high.x, c.high.y, 0},
                             {c.high.x, c.low.y, 0}, {c.low.x, c.low.y, 0}, &out);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(out, c.text);
  }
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

// The drawing operations on an in-process host.
#include "cadplugin/core/drawing/cad_work_operate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_picks.h"
#include "cadplugin/core/drawing/drawing_versions.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/test_folder.h"
#include "testkit/bounded_child.h"

namespace cad = platform::cad;

namespace {

// Runs the drawing operations and their free functions against an in-process host and judges them
// by return values, open documents, command-line transcript, focus log and files on disk. Before
// each test of this fixture a small drawing is written to the work folder but not opened, so a
// test that needs it open opens it first. Tests of typed answers install an input source that
// feeds the host's prompts. The FIFO test at the end needs no host and stands outside the fixture.
class WorkOperateTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    drawing_ = work_ / "a.dwg";
    cad::testing::make_drawing(drawing_);
  }

  std::filesystem::path drawing_;
};

TEST_F(WorkOperateTest, AnOpeningWhileAnotherRunsIsTurnedAway) {
  // Set by hand, the flag stands for an opening in progress. All three entry points must give 0,
  // and the document count below shows that none of them opened anything before giving up.
  module_->opening = true;
  EXPECT_EQ(OpenOrActivateDwgFile(*module_, drawing_.string(), 1), 0);
  EXPECT_EQ(ActivateOrOpenDwg(*module_, drawing_.string(), 1), 0);
  EXPECT_EQ(OpenDwgWithVersionCheck(*module_, drawing_.string()), 0);
  EXPECT_EQ(host_->documents().count(), 0u);
  module_->opening = false;
  EXPECT_EQ(OpenOrActivateDwgFile(*module_, drawing_.string(), 1), 1);
  EXPECT_FALSE(module_->opening) << "cleared on the way out";
  EXPECT_EQ(host_->documents().count(), 1u);
}

TEST_F(WorkOperateTest, SavingIn2004FormatClosingAndTheSdiNewDrawing) {
  CCADWorkOperate operate(*module_);
  EXPECT_EQ(operate.SaveDwgAs2004(drawing_.string()), 0) << "not open";
  ASSERT_EQ(ActivateOrOpenDwg(*module_, drawing_.string(), 1), 1);
  EXPECT_EQ(operate.IsDwgOpen(drawing_.string()), 1);
  EXPECT_EQ(operate.SaveDwgAs2004(drawing_.string()), 1);
  // The host's file is DXF, so the number comes from the mark after $ACADVER: "AC1018" gives 18.
  EXPECT_EQ(ReadDwgFormatNumber(drawing_), 18);
  // ezdxf reads the file as a second opinion, independent of the plug-in's own header search. Its
  // print adds the newline expected below.
  cad::testing::CommandRun version = cad::testing::run_command(
      cad::testing::python() +
      "-c \"import ezdxf,sys; print(ezdxf.readfile(sys.argv[1]).acad_release)\" '" +
      drawing_.string() + "'");
  EXPECT_EQ(version.output, "R2004\n");
  EXPECT_EQ(operate.CloseDwg(drawing_.string()), 1);
  EXPECT_EQ(host_->documents().count(), 0u);

  // With SDI at 1 the host keeps one document, so closing leaves an untitled drawing in place of
  // a.dwg, and the answer is 0 although a.dwg is gone.
  ASSERT_TRUE(host_->set_variable("SDI", "1"));
  ASSERT_EQ(ActivateOrOpenDwg(*module_, drawing_.string(), 1), 1);
  EXPECT_EQ(operate.CloseDwg(drawing_.string()), 0);
  ASSERT_EQ(host_->documents().count(), 1u);
  EXPECT_TRUE(host_->documents().current()->is_untitled());
}

TEST_F(WorkOperateTest, CreatingADrawingNeedsAnOpenDocument) {
  CCADWorkOperate operate(*module_);
  const auto made = work_ / "new.dwg";
  operate.CreateDwgFile(made.string());
  EXPECT_FALSE(std::filesystem::exists(made));
  ASSERT_TRUE(host_->documents().new_document().ok());
  operate.CreateDwgFile(made.string());
  EXPECT_TRUE(std::filesystem::exists(made));
  // The folders do not exist, so the save fails; the call returns nothing, and the transcript is
  // where the failure shows.
  operate.CreateDwgFile((work_ / "no/such/folder/x.dwg").string());
  EXPECT_NE(host_->transcript().find("\n文件创建失败！"), std::string::npos);
}

TEST_F(WorkOperateTest, APickedWindowComesBackOrderedAndACancelGivesZero) {
  ASSERT_TRUE(host_->documents().new_document().ok());
  CCADWorkOperate operate(*module_);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The larger corner comes first on both axes: 50,80 then 10,20 must come back as 10, 20, 50, 80.
  std::string typed = "50,80\n10,20\n";
  // Hands over the typed text once and then empties it. It is captured by reference, so a later
  // assignment to `typed` feeds the next prompt.
  host_->set_input_source([&](std::string& buffer) {
    buffer += typed;
    typed.clear();
    return !buffer.empty();
  });
  ASSERT_EQ(operate.PickWindow(&x1, &y1, &x2, &y2), 1);
  EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({10, 20, 50, 80}));
  EXPECT_NE(host_->transcript().find("\n开始进行查询...\n"), std::string::npos);
  // Without this the first pick's message would still be in the transcript and fail the last
  // check.
  host_->clear_transcript();
  // Enter alone at the first corner counts as a cancel.
  typed = "\n";
  EXPECT_EQ(operate.PickWindow(&x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(host_->transcript().find("开始进行查询"), std::string::npos);
}

TEST_F(WorkOperateTest, TheKeysGoToTheMainFrameForAComparisonAndToTheViewForTypingAndPicks) {
  ASSERT_EQ(ActivateOrOpenDwg(*module_, drawing_.string(), 1), 1);
  std::string typed;
  host_->set_input_source([&](std::string& buffer) {
    buffer += typed;
    typed.clear();
    return !buffer.empty();
  });
  CCADWorkOperate operate(*module_);
  // Copied after the opening, whose own focus changes thus form the baseline. Comparing the whole
  // log each time also catches a focus change too many.
  std::vector<std::string> expected = host_->focus_log();
  // The main frame has the keys even when the paths send nothing.
  operate.CompareDwg((work_ / "with blank.dwg").string(), drawing_.string());
  expected.push_back("main frame");
  EXPECT_EQ(host_->focus_log(), expected);
  EXPECT_TRUE(SendCadCommand(*host_, "REGEN\n"));
  expected.push_back("view a.dwg");
  EXPECT_EQ(host_->focus_log(), expected);
  operate.CompareDwg(drawing_.string(), drawing_.string());
  expected.push_back("main frame");
  std::vector<cad::ObjectId> picked;
  typed = "\x03";  // the pick is cancelled
  EXPECT_FALSE(PickNestedEntity(*host_, "\n选择:", &picked));
  expected.push_back("view a.dwg");
  EXPECT_EQ(host_->focus_log(), expected);
}

TEST_F(WorkOperateTest, DrawingFormatsAgainstTheReleaseYear) {
  // The cases sit on both sides of the limits: 2014 reads up to 27, so 27 passes and 32 does not;
  // 2012 reads up to 24, so 27 fails; year 0 falls back to 21.
  struct Case {
    int format;
    int year;
    bool openable;
  } cases[] = {{27, 2014, true},  {32, 2014, false}, {30, 2016, true}, {24, 2010, true},
               {27, 2012, false}, {21, 0, true},     {24, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.year));
    const auto file = work_ / ("v" + std::to_string(c.format) + ".dwg");
    // Writes for example "AC1027binary", so the mark is read at offset 4 as in a binary drawing.
    // The temporary stream closes at the end of the statement, before the file is read.
    std::ofstream(file, std::ios::binary) << "AC10" << c.format << "binary";
    EXPECT_EQ(IsDwgVersionOpenable(file, c.year), c.openable);
  }
  // A file without a readable format is not refused for its version.
  EXPECT_TRUE(IsDwgVersionOpenable(work_ / "missing.dwg", 2014));
  EXPECT_EQ(ReadDwgFormatNumber(drawing_), 18) << "a DXF file's $ACADVER";
}

// A record may name a FIFO as its drawing: it has no format, and the look at its head never
// waits on it.
TEST(DrawingVersionsTest, AFifoHasNoFormatAndIsNeverWaitedOn) {
  platform::fs::TestFolder folder;
  const auto fifo = folder / "pipe.dwg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO for reading normally blocks until a writer comes. In a child process with a
  // time limit, such a hang becomes a failed check instead of stalling the whole test run.
  EXPECT_EQ(testkit::RunInBoundedChild([&] { return ReadDwgFormatNumber(fifo) ? 1 : 0; }), 0)
      << "1: a format was read, -1: the read hung";
}

}  // namespace

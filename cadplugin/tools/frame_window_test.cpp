/*
 * Checks the digit test on plain strings, and the window reader and the frame split on drawings
 * opened in a host. Texts are read both through the live selection and through WindowTexts, and
 * the two must agree. Split drawings are read back with ezdxf, a separate DXF reader, so that the
 * writer is not judged by its own reader. The last test makes the save fail in several ways and
 * checks that whatever lay under the target's name is unchanged.
 */
#include "cadplugin/tools/frame_window.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/selection.h"
#include "platform/fs/attributes.h"
#include "testkit/file_bytes.h"
#include "testkit/file_size_limit.h"

namespace cad = platform::cad;

namespace {

// The empty text counts as digits, so a caller that needs a number has to rule it out. The sixth
// row is a full-width 3, which is refused like a letter.
TEST(FrameWindowTest, IsAllDigits) {
  const struct {
    const char* text;
    bool digits;
  } cases[] = {{"12", true},  {"0", true},   {"", true},    {"1 2", false},
               {"A3", false}, {"３", false}, {"-1", false}, {"1.0", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsAllDigits(c.text), c.digits) << c.text;
}

// Gives each test a fresh host with one generated drawing open; the document count of 1 checked
// further down relies on that.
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
    // Each entity prints as 'TYPE:LAYER' in quotes, so a search for 'LINE:CROSS' with its quotes
    // cannot match part of another entry. The second line holds the insertion base and the unit
    // code, where 4 means millimetres in DXF.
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
  // Borrowed from host_, which keeps the document.
  cad::Document* document_ = nullptr;
};

// The first two rows read the same window: without the label the text closes up, with it the label
// stands at its place by height, between 总平面 and 甲. The third window holds the label alone and
// answers 1 with an empty text, the fourth holds nothing and answers 0.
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
    // The corners run from the upper left over the upper right and lower right to the lower left,
    // so A, B, C, D are a, b, d, e.
    const cad::Point3d a{c.low.x, c.high.y, 0}, b{c.high.x, c.high.y, 0}, d{c.high.x, c.low.y, 0},
        e{c.low.x, c.low.y, 0};
    // A filled output shows that the reader clears it, even where the answer is 0.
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
  // Columns lie 7.5 apart from x = 0 to 292.5 and rows 5 apart from y = 0 to 145, 40 * 30 = 1,200
  // texts in all. The rows from 25 on, y 125 and up, go to the sheet: 5 of 30. Every fifth text is
  // a multiline one. The 40 lines in model space are there to be filtered out.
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
  // Built once and asked for every window, as the batch tools would use it; the selection beside
  // it goes through the drawing each time.
  const WindowTexts texts(db);
  const cad::Filter kinds{{-4, "<OR"}, {0, "TEXT"}, {0, "MTEXT"}, {-4, "OR>"}};
  // The first window's sides fall on the grid: 15 and 60 are columns 2 and 8, 10 and 40 are rows 2
  // and 8, so texts start exactly on the border. The turned and crossed ones have an upright box
  // larger than their area, where the first sieve lets through texts that the polygon test must
  // refuse.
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
    // Compares the lists element by element, so the order of the ids counts as well as their
    // choice.
    EXPECT_EQ(texts.Inside(w.polygon), selected) << selected.size() << " selected";
  }
  // Equal lists could both be wrong, so two windows are held to known results: index 5 surrounds
  // the whole grid and must give 1,200 texts, index 7 lies outside and must give none. Both
  // indexes depend on the order of the table.
  EXPECT_EQ(texts.Inside(windows[5].polygon).size(), 1200u);
  EXPECT_TRUE(texts.Inside(windows[7].polygon).empty());
}

TEST_F(FrameWindowHostTest, AModelSpaceWindowIsWrittenWithWhatCrossesIt) {
  const std::filesystem::path target = work_ / "out" / "frame-1.dwg";
  // The target's folder is made first; the function is given a path whose folder exists.
  std::filesystem::create_directories(target.parent_path());
  ASSERT_TRUE(WblockWindowToFile(*host_, drawing_.string(), {0, 0, 0}, {420, 297, 0}, target))
      << host_->transcript();
  const std::string seen = written(target);
  EXPECT_NE(seen.find("'LINE:CROSS'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("'LWPOLYLINE:TK'"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("FAR"), std::string::npos) << seen;
  // The base is the window's upper left corner, x1 = 0 and y2 = 297, followed by the unit code for
  // millimetres.
  EXPECT_NE(seen.find("(0.0, 297.0, 0.0) 4"), std::string::npos) << seen;
  EXPECT_NE(host_->transcript().find("\n\t生成文件：" + target.string()), std::string::npos);
  // The target was opened and closed again; the processed drawing is active as before.
  EXPECT_EQ(host_->documents().count(), 1u);
  EXPECT_EQ(host_->documents().active(), document_);

  // A window far from the drawing's content selects nothing, so the call fails and leaves no file
  // behind.
  EXPECT_FALSE(WblockWindowToFile(*host_, drawing_.string(), {2000, 2000, 0}, {2100, 2100, 0},
                                  work_ / "empty.dwg"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "empty.dwg"));
}

// The circle on layer FAR lies outside the window and is missing from the model-space result
// above; finding it here shows that the whole drawing was written and the corners had no effect.
TEST_F(FrameWindowHostTest, APaperSpaceLayoutWritesTheDrawingAsItIsAndLeavesItsFile) {
  ASSERT_TRUE(host_->layouts().set_current_layout(*document_, "Sheet").ok());
  const std::string before = cad::testing::read_text(drawing_);
  const std::filesystem::path target = work_ / "sheet.dwg";
  ASSERT_TRUE(WblockWindowToFile(*host_, drawing_.string(), {0, 0, 0}, {420, 297, 0}, target));
  EXPECT_NE(written(target).find("'CIRCLE:FAR'"), std::string::npos);
  // The source file's text is compared with what it was before the call, since the function must
  // write from the database without saving the drawing itself.
  EXPECT_EQ(cad::testing::read_text(drawing_), before);
}

// A frame drawing that cannot be saved is told with the reason and not made: the target is
// neither opened nor saved again, so an older drawing of that name stays as it was (the
// host's own save of it would succeed on the full disk: it is smaller than the frame's).
TEST_F(FrameWindowHostTest, AFrameDrawingThatCannotBeSavedIsToldAndNothingIsResaved) {
  // A frame whose drawing is far larger than an empty one: a polyline of 4,000 vertices.
  const std::filesystem::path large = work_ / "large.dxf", older = work_ / "older.dwg";
  // The vertices run from x = 10 to 409.9 and switch between y = 10 and 280, so the polyline lies
  // inside the 420 x 297 window and is written as a whole.
  cad::testing::CommandRun made = cad::testing::run_python_code(
      "import ezdxf, sys\n"
      "doc = ezdxf.new('R2010')\n"
      "points = [(10 + i * 0.1, 10 + (i % 2) * 270) for i in range(4000)]\n"
      "doc.modelspace().add_lwpolyline(points)\n"
      "doc.saveas(sys.argv[1])\n"
      "ezdxf.new('R2000').saveas(sys.argv[2])\n",
      {large.string(), older.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  platform::Result<cad::Document*> frames = host_->documents().open(large);
  ASSERT_TRUE(frames.ok()) << frames.error().message;
  // The room of the full disk: less than the frame's drawing needs, more than the host
  // needs to save the older drawing again.
  const std::filesystem::path whole = work_ / "whole.dwg", resaved = work_ / "resaved.dwg";
  // A trial run without a limit, which gives the size the frame's drawing needs.
  ASSERT_TRUE(WblockWindowToFile(*host_, large.string(), {0, 0, 0}, {420, 297, 0}, whole));
  platform::Result<cad::Document*> opened = host_->documents().open(older);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  ASSERT_TRUE(host_->documents().save_as(opened.value(), resaved).ok());
  host_->documents().close(opened.value());
  // The frames' drawing has to be the active one before the cases start, because each of them
  // checks that it still is afterwards.
  host_->documents().activate(frames.value());
  const std::uintmax_t needed = std::filesystem::file_size(whole);
  const std::uintmax_t resave = std::filesystem::file_size(resaved);
  ASSERT_LT(resave, needed) << "the older drawing leaves no room between the two";
  // Halfway between the two sizes. With 20,000 bytes for the older drawing and 60,000 for the
  // frame's, the room would be 40,000: too little for the frame, enough for saving the older one
  // again. A stray save by the host would thus succeed and be noticed.
  const std::size_t room = static_cast<std::size_t>((resave + needed) / 2);

  const struct {
    const char* name;
    bool olderThere;     // an older drawing lies under the target's name
    bool readOnly;       // ... with the read-only attribute
    bool fullDisk;       // the disk fills up while the target is written
    const char* reason;  // in the told error
  } cases[] = {
      {"the name taken by a folder", false, false, false, "not a regular file"},
      {"an older read-only drawing of that name", true, true, false, ""},
      {"a full disk beside an older drawing of that name", true, false, true, ": write: "},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path target = work_ / ("frame-" + std::to_string(++n) + ".dwg");
    // Without an older drawing, a folder with something in it takes the target's name, so the path
    // exists but cannot be written as a file.
    if (c.olderThere)
      std::filesystem::copy_file(older, target);
    else
      std::filesystem::create_directories(target / "kept");
    if (c.readOnly)
      ASSERT_TRUE(platform::fs::set_read_only(target, true).ok());
    // Contents and time are both noted, since a rewrite with equal bytes would show only in the
    // time. For the folder, the time of the entry inside it is used.
    const std::string before = c.olderThere ? testkit::ReadFileBytes(target) : "";
    const std::filesystem::file_time_type changed =
        std::filesystem::last_write_time(c.olderThere ? target : target / "kept");
    // The transcript covers the whole run of the host; cutting it here leaves only what this case
    // prints.
    const size_t printedBefore = host_->transcript().size();
    // Starts as true, so that the false expected below can only come from the call.
    bool written = true;
    {
      // The limit lives in this inner block, so it ends before the checks that follow. It is set
      // up only for the full-disk row.
      std::optional<testkit::FileSizeLimit> full;
      if (c.fullDisk)
        full.emplace(room);
      written = WblockWindowToFile(*host_, large.string(), {0, 0, 0}, {420, 297, 0}, target);
    }
    EXPECT_FALSE(written);
    const std::string printed = host_->transcript().substr(printedBefore);
    // The announcement and the error must follow each other directly, with nothing printed between
    // them.
    EXPECT_NE(printed.find("\n\t生成文件：" + target.string() + "\n\t生成文件错误：" +
                           target.string() + "：cannot save " + target.string()),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find(c.reason), std::string::npos) << printed;
    // The missing preview message shows that the function returned before it opened the target.
    EXPECT_EQ(printed.find("开始生成缩略图"), std::string::npos) << printed;
    // The two documents are the fixture's drawing and the large one; a target left open would make
    // three.
    EXPECT_EQ(host_->documents().count(), 2u);
    EXPECT_EQ(host_->documents().active(), frames.value());
    if (c.olderThere) {
      EXPECT_TRUE(testkit::ReadFileBytes(target) == before) << "the older drawing was rewritten";
      EXPECT_EQ(std::filesystem::last_write_time(target), changed);
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(target));
      EXPECT_EQ(std::filesystem::last_write_time(target / "kept"), changed);
    }
    // A failed save must not leave a backup beside the target, nor, as the loop checks, a name
    // containing ".~" in the work folder.
    EXPECT_FALSE(std::filesystem::exists(work_ / ("frame-" + std::to_string(n) + ".bak")));
    for (const auto& entry : std::filesystem::directory_iterator(work_))
      EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
  }
}

}  // namespace

/*
 * Tests the layout manager twice over: on a bare DocumentManager, and through a CadHost that is
 * driven by typed command lines. A Python script makes the drawing for each test and prints the
 * block handles and viewport number that the checks then use. The first fixture calls
 * LayoutManager directly and compares its answers with the database, the header and the window's
 * view. The host tests check that system variables, INSERT and LINE follow the current layout.
 * Where saving matters, ezdxf reads the file back, so the result is not judged by the host's own
 * reader.
 */
#include "platform/cad/host/layouts.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/cad/base/status.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/reactors.h"

namespace platform::cad {
namespace {

// The drawing of testdata/make_layout_drawing.py and what it printed.
struct LayoutDrawing {
  std::filesystem::path path;
  // Block handles as text, in the order the script prints them. Tests look blocks up by handle
  // because a block's name can change when a layout is made current.
  std::string layout1_block, plan_b_block, part_block;
  int viewport_number = 0;
};

// With `on_plan_b` the script is asked for a drawing that was left on Plan B instead of on Model.
LayoutDrawing make_layout_drawing(const std::filesystem::path& out, bool on_plan_b = false) {
  testing::CommandRun run = testing::run_command(
      testing::python() +
      "'" ATELION_SOURCE_DIR "/platform/cad/host/testdata/make_layout_drawing.py' '" +
      out.string() + "'" + (on_plan_b ? " --on-plan-b" : ""));
  // EXPECT and not ASSERT: a function that returns a value cannot use the fatal form, so after a
  // failure the test goes on with whatever was parsed.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::istringstream lines(run.output);
  LayoutDrawing drawing{out, {}, {}, {}, 0};
  // Split at white space, so the script's output order is part of the contract. With no output the
  // handles stay empty and the number stays 0.
  lines >> drawing.layout1_block >> drawing.plan_b_block >> drawing.part_block >>
      drawing.viewport_number;
  return drawing;
}

// Works without a host: the test itself plays the part of the commands. Every test gets a new
// desktop folder and a newly made drawing.
class LayoutManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { drawing_ = make_layout_drawing(desktop_.folder() / "layouts.dxf"); }

  // The Document stays owned by documents_; the reference is good only while it is open there.
  Document& open(const std::filesystem::path& path) {
    Result<Document*> opened = documents_.open(path);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    return *opened.value();
  }
  // An unknown handle becomes the null id, which lets a missing block show up as a failed
  // comparison.
  ObjectId block(const Database& db, const std::string& handle) {
    return db.get_object_id(handle).value_or(ObjectId{});
  }

  // The order of these members matters: documents_ is built from reactors_ and layouts_ from
  // documents_, and they are destroyed in the reverse order.
  win::testing::TestDesktop desktop_;
  ReactorList reactors_;
  DocumentManager documents_{reactors_, 0};
  LayoutManager layouts_{documents_};
  LayoutDrawing drawing_;
};

TEST_F(LayoutManagerTest, NamesSetTheLayoutAndItsVariables) {
  Document& document = open(drawing_.path);
  EXPECT_EQ(LayoutManager::layout_names(document.database()),
            (std::vector<std::string>{"Model", "Layout1", "Plan B"}));
  EXPECT_EQ(layouts_.current_layout(document), "Model");

  // The steps build on each other: Model to paper, paper to paper, paper to Model and back to
  // paper. Each name is asked in some spelling and must come back as the drawing spells it. The
  // last step leaves Layout1 current, which the check of the unknown name relies on.
  const struct {
    const char* asked;
    const char* current;
    int tile_mode;
    int cvport;
  } cases[] = {
      {"layout1", "Layout1", 0, 1},
      {"PLAN b", "Plan B", 0, 1},
      {"MODEL", "Model", 1, 2},
      {"Layout1", "Layout1", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_TRUE(layouts_.set_current_layout(document, c.asked).ok());
    EXPECT_EQ(layouts_.current_layout(document), c.current);
    EXPECT_EQ(layouts_.tile_mode(document), c.tile_mode);
    EXPECT_EQ(layouts_.current_viewport(document), c.cvport);
    // TILEMODE is the drawing's own.
    EXPECT_EQ(document.database().header_integer("$TILEMODE", 1), c.tile_mode);
    const ObjectId space = layouts_.current_space(document);
    // The way from layout to block and the way from block to layout must agree, whichever layout
    // is current.
    EXPECT_EQ(LayoutManager::layout_of_block(document.database(), space), c.current);
    EXPECT_EQ(LayoutManager::find_layout(document.database(), c.current),
              layouts_.active_layout(document));
  }

  // An unknown name changes nothing.
  Result<void> unknown = layouts_.set_current_layout(document, "Layout9");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, kLayoutNotFound);
  EXPECT_EQ(layouts_.current_layout(document), "Layout1");
  EXPECT_FALSE(layouts_.set_current_layout(document, "").ok());
}

TEST_F(LayoutManagerTest, EachLayoutKeepsItsView) {
  Document& document = open(drawing_.path);
  ViewState model_view;
  model_view.center = {12, 34};
  model_view.height = 56;
  documents_.set_view(document, model_view);

  // A layout shown for the first time shows its paper: A4 landscape with 5 mm margins.
  ASSERT_TRUE(layouts_.set_current_layout(document, "Plan B").ok());
  // Paper limits of -5 to 292 across and -5 to 205 up give the centre (143.5, 100).
  EXPECT_NEAR(document.view().center.x, (-5 + 292) / 2.0, 1e-9);
  EXPECT_NEAR(document.view().center.y, (-5 + 205) / 2.0, 1e-9);
  // 205 + 5 = 210 is the least height that shows the paper whole; a window of other proportions
  // may need more to fit the 297 of its width.
  EXPECT_GE(document.view().height, 210.0);
  ViewState paper_view = document.view();
  // Moved off the fitted centre, so that coming back to Plan B can tell the stored view from a new
  // fit.
  paper_view.center = {100, 100};
  documents_.set_view(document, paper_view);

  ASSERT_TRUE(layouts_.set_current_layout(document, "Model").ok());
  EXPECT_EQ(document.view(), model_view);
  // Asked in another case than the first time, yet the same stored view must be found.
  ASSERT_TRUE(layouts_.set_current_layout(document, "plan b").ok());
  EXPECT_EQ(document.view(), paper_view);
}

TEST_F(LayoutManagerTest, TileModeAndViewportFollowTheLayout) {
  Document& document = open(drawing_.path);
  // TILEMODE 0 goes to the first layout by tab order, later to the one last current.
  ASSERT_TRUE(layouts_.set_tile_mode(document, 0).ok());
  // No paper-space layout has been current yet, so there is none to return to and tab order
  // decides.
  EXPECT_EQ(layouts_.current_layout(document), "Layout1");
  ASSERT_TRUE(layouts_.set_current_layout(document, "Plan B").ok());
  ASSERT_TRUE(layouts_.set_tile_mode(document, 1).ok());
  EXPECT_EQ(layouts_.current_layout(document), "Model");
  ASSERT_TRUE(layouts_.set_tile_mode(document, 0).ok());
  EXPECT_EQ(layouts_.current_layout(document), "Plan B");
  EXPECT_FALSE(layouts_.set_tile_mode(document, 2).ok());

  ASSERT_TRUE(layouts_.set_current_layout(document, "Layout1").ok());
  const struct {
    int value;
    // The number of Layout1's own viewport and 1 for paper space are accepted; 0 and 7 belong to
    // no viewport of it.
    bool accepted;
  } in_layout1[] = {{drawing_.viewport_number, true}, {1, true}, {0, false}, {7, false}};
  for (const auto& c : in_layout1) {
    SCOPED_TRACE(c.value);
    Result<void> set = layouts_.set_current_viewport(document, c.value);
    EXPECT_EQ(set.ok(), c.accepted);
    if (set.ok())
      EXPECT_EQ(layouts_.current_viewport(document), c.value);
    else
      EXPECT_EQ(set.error().code, kLayoutBadViewport);
  }
  // Plan B has no viewport of its own but paper space.
  ASSERT_TRUE(layouts_.set_current_layout(document, "Plan B").ok());
  // The same number was accepted in Layout1. It is refused here because only the current layout's
  // block is searched.
  EXPECT_FALSE(layouts_.set_current_viewport(document, drawing_.viewport_number).ok());
  ASSERT_TRUE(layouts_.set_current_layout(document, "Model").ok());
  // 1 stands for paper space; on Model the numbers start at 2.
  EXPECT_FALSE(layouts_.set_current_viewport(document, 1).ok());
}

TEST_F(LayoutManagerTest, BlocksAnswerTheirLayout) {
  Document& document = open(drawing_.path);
  const Database& db = document.database();
  // Besides the three layouts' blocks, an ordinary block and the null id must both answer with an
  // empty name.
  const struct {
    ObjectId block;
    const char* layout;
  } cases[] = {
      {db.model_space_id(), "Model"},
      {block(db, drawing_.layout1_block), "Layout1"},
      {block(db, drawing_.plan_b_block), "Plan B"},
      {block(db, drawing_.part_block), ""},
      {ObjectId{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(LayoutManager::layout_of_block(db, c.block), c.layout);
  }
  EXPECT_EQ(LayoutManager::block_of_layout(db, "PLAN B"), block(db, drawing_.plan_b_block));
  // PART names a block but no layout, and block_of_layout goes by layout names alone.
  EXPECT_TRUE(LayoutManager::block_of_layout(db, "PART").is_null());
}

TEST_F(LayoutManagerTest, ADrawingSavedOnALayoutOpensOnIt) {
  const LayoutDrawing on_plan_b = make_layout_drawing(desktop_.folder() / "on plan b.dxf", true);
  Document& document = open(on_plan_b.path);
  // Nothing has been switched yet: the answer comes from $TILEMODE 0 and the layout that owns the
  // paper-space block.
  EXPECT_EQ(layouts_.current_layout(document), "Plan B");
  EXPECT_EQ(layouts_.tile_mode(document), 0);
  EXPECT_EQ(layouts_.current_viewport(document), 1);
  // Only a switch that changes TILEMODE touches the header.
  auto header = [&] {
    const std::string text = document.database().to_dxf_text();
    // The text up to the first ENDSEC is the header section, so changes in later sections, such as
    // the renamed blocks, do not disturb the comparison.
    return text.substr(0, text.find("ENDSEC"));
  };
  const std::string before = header();
  ASSERT_TRUE(layouts_.set_current_layout(document, "Layout1").ok());
  // From one paper-space layout to another $TILEMODE stays 0, so nothing is written.
  EXPECT_EQ(header(), before);
}

TEST_F(LayoutManagerTest, ALayoutMadeCurrentOwnsThePaperSpaceBlock) {
  Document& document = open(drawing_.path);
  Database& db = document.database();
  const ObjectId layout1 = block(db, drawing_.layout1_block);
  const ObjectId plan_b = block(db, drawing_.plan_b_block);
  // Copied before the switch, since Layout1's block is expected to take over this name.
  const std::string plan_b_name = db.object_as<BlockTableRecord>(plan_b)->name();
  // The rest of the test means something only if Layout1's block starts as the active paper space.
  ASSERT_EQ(db.paper_space_id(), layout1);
  ASSERT_TRUE(layouts_.set_current_layout(document, "Plan B").ok());
  EXPECT_EQ(db.paper_space_id(), plan_b);
  // The names are exchanged while the ids stay with their blocks, so `layout1` still finds the
  // same block under its new name.
  EXPECT_EQ(db.object_as<BlockTableRecord>(layout1)->name(), plan_b_name);
  // Back on Model the names stay; Layout1 takes "*Paper_Space" back when it is made current.
  ASSERT_TRUE(layouts_.set_current_layout(document, "Model").ok());
  EXPECT_EQ(db.paper_space_id(), plan_b);
  ASSERT_TRUE(layouts_.set_current_layout(document, "Plan B").ok());
  const std::filesystem::path saved = desktop_.folder() / "saved on plan b.dxf";
  ASSERT_TRUE(db.save_as(saved).ok());
  // ezdxf reads the swap: each layout with its own block (and its viewport), and the layout
  // last current is the active one.
  testing::CommandRun seen = testing::run_python_code(
      "import ezdxf, sys\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "for name in ('Layout1', 'Plan B'):\n"
      "    l = d.layouts.get(name)\n"
      "    print(name, l.block_record_name, len(l.query('VIEWPORT')))\n"
      "print(d.layouts.active_layout().name)\n",
      {saved.string()});
  // Layout1 must now report Plan B's former block name, Plan B must report "*Paper_Space", and the
  // last line is the active layout.
  EXPECT_EQ(seen.output, "Layout1 " + plan_b_name + " 1\nPlan B *Paper_Space 1\nPlan B\n")
      << seen.output;
}

// Through the host: the variables are the current document's, and INSERT puts the
// reference into the current layout.
class HostLayoutTest : public testing::HostFixture {};

TEST_F(HostLayoutTest, VariablesAndInsertFollowTheCurrentDocumentsLayout) {
  const LayoutDrawing drawing = make_layout_drawing(work_ / "layouts.dxf");
  HostOptions options;
  options.install_folder = install_;
  CadHost host(options);
  host.start();
  EXPECT_EQ(host.get_variable("TILEMODE"), "1");
  host.type("OPEN\n\"" + drawing.path.string() + "\"\n");
  ASSERT_EQ(host.documents().count(), 1u) << host.transcript();
  Document& document = *host.documents().current();

  host.type("TILEMODE\n0\n");
  EXPECT_EQ(host.layouts().current_layout(document), "Layout1");
  EXPECT_EQ(host.get_variable("CVPORT"), "1");
  // No viewport of Layout1 has number 9, so the command must report the refusal in the transcript.
  host.type("CVPORT\n9\n");
  EXPECT_NE(host.transcript().find("Invalid value for CVPORT."), std::string::npos);
  ASSERT_TRUE(host.layouts().set_current_layout(document, "Plan B").ok());
  const Database& db = document.database();
  // Found by handle, since making Plan B current has renamed its block.
  const auto* plan_b =
      db.object_as<BlockTableRecord>(db.get_object_id(drawing.plan_b_block).value_or(ObjectId{}));
  ASSERT_NE(plan_b, nullptr);
  const size_t before = plan_b->live_entities().size();
  // The empty lines after the point accept the defaults of the remaining prompts. The count must
  // then grow by one in Plan B's block, which shows that the reference did not go to model space.
  host.type("-INSERT\nPART\n1,2\n\n\n\n");
  ASSERT_EQ(plan_b->live_entities().size(), before + 1) << host.transcript();

  host.type("TI\n1\n");
  EXPECT_EQ(host.layouts().current_layout(document), "Model");
  EXPECT_EQ(host.get_variable("TILEMODE"), "1");
  EXPECT_EQ(host.get_variable("CVPORT"), "2");
}

}  // namespace
}  // namespace platform::cad

namespace platform::cad {
namespace {

// LINE draws from point to point into the current space until an empty answer; the saved
// drawing holds the lines as ezdxf reads them.
TEST_F(HostLayoutTest, LineDrawsIntoTheCurrentSpaceAndIsSaved) {
  const LayoutDrawing drawing = make_layout_drawing(work_ / "lines.dxf");
  HostOptions options;
  options.install_folder = install_;
  CadHost host(options);
  host.start();
  host.type("OPEN\n\"" + drawing.path.string() + "\"\n");
  ASSERT_EQ(host.documents().count(), 1u) << host.transcript();
  // Three points make two lines, 10,20 to 300,200 and on to 300,0; the empty answer ends the
  // command.
  host.type("LINE\n10,20\n300,200\n300,0\n\n");
  EXPECT_TRUE(host.documents().current()->is_modified());
  // The same command now draws into Layout1, as the first layout by tab order. QSAVE writes back
  // to the opened path, which is the file the script reads next.
  host.type("TILEMODE\n0\nLINE\n1,1\n2,2\n\nQSAVE\n");
  testing::CommandRun seen = testing::run_python_code(
      "import ezdxf, sys\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "for space in (d.modelspace(), d.layouts.get('Layout1')):\n"
      "    for l in space.query('LINE'):\n"
      "        print(space.name, l.dxf.start.x, l.dxf.start.y, l.dxf.end.x, l.dxf.end.y)\n"
      "print(len(d.audit().errors))\n",
      {drawing.path.string()});
  // The lines come grouped by space, model space first; the closing 0 is the number of errors
  // ezdxf's audit found.
  EXPECT_EQ(seen.output,
            "Model 0.0 0.0 100.0 50.0\n"  // the drawing's own
            "Model 10.0 20.0 300.0 200.0\nModel 300.0 200.0 300.0 0.0\n"
            "Layout1 1.0 1.0 2.0 2.0\n0\n")
      << seen.output << host.transcript();
}

}  // namespace
}  // namespace platform::cad

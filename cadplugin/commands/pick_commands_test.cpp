// The pick commands on a reference turned a quarter, holding a reference of its own.
#include "cadplugin/commands/pick_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/cad/test_support.h"

namespace cad = platform::cad;

namespace {

// A quarter turn in radians (pi / 2), the unit attach_xref receives here.
constexpr double kQuarterTurn = 1.5707963267948966;

class PickCommandTest : public acorel::testing::CoreHostFixture {
 protected:
  // The asserts stop the set-up at its first failure, since each step needs the one before: the
  // script writes the drawings, host.dxf has to be open before db_ can point into it, and the
  // reference is attached to that database.
  void SetUp() override {
    CoreHostFixture::SetUp();
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_reference_set.py",
        {work_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ASSERT_EQ(OpenOrActivateDwgFile(*module_, (work_ / "host.dxf").string(), 1), 1);
    db_ = &host_->documents().current()->database();
    // walls.dxf's line runs from (100, 100) to (100, 150); its pipe circle stands at
    // (100, 110).
    ASSERT_TRUE(cad::attach_xref(*db_, work_ / "host.dxf", "walls.dxf", "walls", false,
                                 {100, 100, 0}, {}, kQuarterTurn)
                    .ok());
    // Begins with "walls" but has no bar, so it shows whether greying the reference matches the
    // prefix "walls|" or just the word.
    ASSERT_TRUE(db_->add_layer("walls-notes").ok());
    // The drawing's own line: line counts in the tests start from 1, and a pick on it is a pick
    // outside any reference.
    ASSERT_TRUE(AddLine(*host_, {300, 300, 0}, {310, 300, 0}));
    // Hands over the whole of typed_ once and empties it; the next request returns false, meaning
    // no more input. So each command needs typed_ set again before it runs.
    host_->set_input_source([this](std::string& buffer) {
      buffer += typed_;
      typed_.clear();
      return !buffer.empty();
    });
  }
  // Filters model space by type, in the order live_entities gives. The tests read the last item as
  // the newest copy.
  template <class T>
  std::vector<T*> Model() const {
    std::vector<T*> found;
    for (cad::ObjectId id : db_->model_space()->live_entities()) {
      if (auto* entity = db_->object_as<T>(id))
        found.push_back(entity);
    }
    return found;
  }
  // The layer must exist, as the pointer is used unchecked.
  int ColorOf(const char* layer) const { return db_->layer(layer)->color().color_index(); }

  cad::Database* db_ = nullptr;
  std::string typed_;
};

TEST_F(PickCommandTest, ACopiedEntityLandsWhereItIsShown) {
  struct Case {
    const char* typed;
    const char* what;
  } cases[] = {{"100,120\n\n", "no displacement"}, {"100,120\n0,0\n5,5\n", "moved by 5,5"}};
  // Expected shift on both axes for each case: the second copy starts at (105, 105) and ends at y
  // 155.
  const double moved[] = {0, 5};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].what);
    typed_ = cases[i].typed;
    CopyPickedEntity(*module_);
    const std::vector<cad::Line*> lines = Model<cad::Line>();
    // One own line plus i + 1 copies: 2 after the first pass, 3 after the second. The reference's
    // line is not in model space and is not counted.
    ASSERT_EQ(lines.size(), static_cast<size_t>(i + 2)) << "the drawing's own and the copies";
    EXPECT_NEAR(lines.back()->start_point().x, 100 + moved[i], 1e-9);
    EXPECT_NEAR(lines.back()->start_point().y, 100 + moved[i], 1e-9);
    EXPECT_NEAR(lines.back()->end_point().y, 150 + moved[i], 1e-9);
    EXPECT_EQ(lines.back()->layer(), "WALL");
  }
  ASSERT_NE(db_->layer("WALL"), nullptr);
  EXPECT_EQ(ColorOf("WALL"), 3) << "made like walls|WALL";
  EXPECT_NE(host_->transcript().find("\n==克隆参照实体完成==\n"), std::string::npos);

  // Two units right of the circle's centre and off the wall line at x = 100, so the pick takes the
  // circle.
  typed_ = "102,110\n\n";
  CopyPickedEntity(*module_);
  const std::vector<cad::Circle*> circles = Model<cad::Circle>();
  ASSERT_EQ(circles.size(), 1u) << "the nested reference's circle";
  EXPECT_NEAR(circles[0]->center().x, 100, 1e-9);
  EXPECT_NEAR(circles[0]->center().y, 110, 1e-9);
}

TEST_F(PickCommandTest, LayersOfThePickSwitchedOffAndGreyed) {
  typed_ = "100,120\n";
  OffPickedLayer(*module_);
  EXPECT_TRUE(db_->layer("walls|WALL")->is_off());
  // Picks the same point after its layer went off: the line has to be found although its layer is
  // hidden.
  typed_ = "100,120\n";
  GrayPickedLayer(*module_);
  EXPECT_EQ(ColorOf("walls|WALL"), 9);
  typed_ = "102,110\n";
  GrayPickedReference(*module_);
  EXPECT_EQ(ColorOf("walls|pipe$0$PIPE"), 9) << "every layer holding walls|";
  EXPECT_NE(ColorOf("walls-notes"), 9);
  EXPECT_NE(host_->transcript().find("\n==灰化外部参照完成==\n"), std::string::npos);
}

TEST_F(PickCommandTest, AllEntitiesOfAReferenceLayerCopiedAndTheEdgeCases) {
  typed_ = "100,120\n\n";
  CopyPickedLayerEntities(*module_);
  // The own line and one copy, so index 1 is the copy.
  ASSERT_EQ(Model<cad::Line>().size(), 2u);
  EXPECT_NEAR(Model<cad::Line>()[1]->end_point().y, 150, 1e-9);
  EXPECT_NE(host_->transcript().find("\n==准备开始克隆[walls|WALL]层上的所有实体[1]...\n"),
            std::string::npos);

  // A line of the drawing's own is no reference's.
  host_->clear_transcript();
  // The middle of the drawing's own line from (300, 300) to (310, 300).
  typed_ = "305,300\n\n";
  CopyPickedLayerEntities(*module_);
  EXPECT_NE(host_->transcript().find("\n==当前选中的实体不是参照文件中的实体==\n"),
            std::string::npos);
  // Nothing picked, or Esc at the base point: the commands end after their title.
  const size_t lines = Model<cad::Line>().size();
  // The Esc character comes once in place of the pick and once after a good pick, so both prompts
  // are cancelled; no case may add a line.
  for (const char* typed : {"500,500\n", "\x03", "100,120\n\x03"}) {
    SCOPED_TRACE(typed);
    typed_ = typed;
    CopyPickedEntity(*module_);
    EXPECT_EQ(Model<cad::Line>().size(), lines);
  }
}

}  // namespace

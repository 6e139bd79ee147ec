// The insert commands and the interactive inserts on an in-process host, the prompts
// answered through the host's typed input.
#include "cadplugin/commands/insert_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <set>
#include <string>

#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"

namespace cad = platform::cad;

namespace {

// Gives each test a new empty drawing, a library drawing on disk and scripted answers to the
// prompts. A test sets typed_ before it runs a command, with one line for each prompt.
class InsertCommandTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    library_ = work_ / "lib" / "门.dxf";
    std::filesystem::create_directories(library_.parent_path());
    // The library drawing is generated anew by a script, so the expected coordinates and layers
    // below depend on what that script draws.
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_library_drawing.py",
        {library_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ASSERT_TRUE(host_->documents().new_document().ok());
    db_ = &host_->documents().current()->database();
    // Hands over all of typed_ at once and empties it. With nothing left to give it returns false,
    // so a command that asks more than the test answered meets the end of input.
    host_->set_input_source([this](std::string& buffer) {
      buffer += typed_;
      typed_.clear();
      return !buffer.empty();
    });
  }

  // Counts live entities only, so one that was erased again does not show up.
  std::vector<cad::Entity*> ModelEntities() const {
    std::vector<cad::Entity*> found;
    for (cad::ObjectId id : db_->model_space()->live_entities())
      found.push_back(db_->object_as<cad::Entity>(id));
    return found;
  }
  // The library drawing copied where the control downloads.
  std::filesystem::path Download() const {
    // Directly in the temporary folder, because IsDownloadedCopy compares the file's parent with
    // that folder. An older copy of the same name is overwritten.
    const std::filesystem::path copy = platform::fs::temp_folder() / "门.dxf";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(library_, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
  }

  std::filesystem::path library_;
  cad::Database* db_ = nullptr;
  std::string typed_;
};

// A name needs a folder separator and a dot after the last one. Only the last extension is cut, so
// "a.b.dwg" gives "a.b"; paths that lack either part fall back to "NoNameBlock".
TEST_F(InsertCommandTest, BlockNamesFromPaths) {
  EXPECT_EQ(BlockNameFromPath("D:\\lib\\门.dwg"), "门");
  EXPECT_EQ(BlockNameFromPath("/srv/lib/a.b.dwg"), "a.b");
  EXPECT_EQ(BlockNameFromPath("D:\\lib\\门"), "NoNameBlock");
  EXPECT_EQ(BlockNameFromPath("门.dwg"), "NoNameBlock");
  EXPECT_EQ(BlockNameFromPath("D:\\v.1\\门"), "NoNameBlock") << "a dot of a folder";
}

TEST_F(InsertCommandTest, ALibraryDrawingArrivesExplodedTurnedAndScaledAndItsCopyGoes) {
  const std::filesystem::path copy = Download();
  module_->lastCommand.path = copy.string();
  // Enter at the point asks again; a word that is no number asks the rotation again.
  typed_ = "\n100,50\nabc\n90\n2.0\n";
  InsertDwgLibBlock(*module_);
  EXPECT_TRUE(module_->lastCommand.path.empty());
  EXPECT_FALSE(std::filesystem::exists(copy));
  std::set<std::string> layers;
  const cad::Line* line = nullptr;
  const cad::Dimension* dimension = nullptr;
  for (cad::Entity* entity : ModelEntities()) {
    layers.insert(entity->layer());
    if (auto* l = dynamic_cast<cad::Line*>(entity))
      line = l;
    if (auto* d = dynamic_cast<cad::Dimension*>(entity))
      dimension = d;
  }
  // The pieces lie on their own layers and no reference on another layer remains, which shows that
  // the insert was exploded.
  EXPECT_EQ(layers, (std::set<std::string>{"WALL", "EQUIP", "DIM"}));
  ASSERT_NE(db_->layer("WALL"), nullptr);
  EXPECT_EQ(db_->layer("WALL")->color().color_index(), 3);
  ASSERT_NE(line, nullptr);
  // A point at (40, 0) doubled is (80, 0), turned by 90 degrees is (0, 80), and moved by (100, 50)
  // is (100, 130).
  EXPECT_NEAR(line->end_point().x, 100, 1e-4) << "turned a quarter about the point";
  EXPECT_NEAR(line->end_point().y, 130, 1e-4) << "and twice as long";
  ASSERT_NE(dimension, nullptr);
  // A dimension draws through a separate block, so that block's contents have to be checked apart
  // from the dimension itself.
  auto* picture =
      db_->object_as<cad::BlockTableRecord>(db_->block_table()->get_at(dimension->block_name()));
  ASSERT_NE(picture, nullptr);
  // Starts far below any real coordinate, so a picture without measurable entities fails the check
  // instead of passing it.
  double top = -1e300;
  for (cad::ObjectId id : picture->live_entities()) {
    if (std::optional<cad::Extents3d> box = db_->object_as<cad::Entity>(id)->geom_extents())
      top = std::max(top, box->max_point.y);
  }
  EXPECT_NEAR(top, 130, 7) << "the picture stands where the dimension now is";
}

// The cancel character at the first prompt still costs the download its file. The second case
// completes its insert, but the file's parent is the lib folder, so it is kept.
TEST_F(InsertCommandTest, TheLibraryCommandDeletesOnlyItsDownloadAlsoAfterACancel) {
  struct Case {
    const char* what;
    bool downloaded;
    const char* typed;
    bool kept;
  } cases[] = {
      {"cancelled download", true, "\x03", false},
      {"a drawing elsewhere", false, "0,0\n\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = c.downloaded ? Download() : library_;
    module_->lastCommand.path = file.string();
    typed_ = c.typed;
    InsertDwgLibBlock(*module_);
    EXPECT_EQ(std::filesystem::exists(file), c.kept);
  }
}

TEST_F(InsertCommandTest, NKeepsOneReferenceAndEnterExplodes) {
  module_->lastCommand.path = library_.string();
  // Point, rotation, scale and the explode question. The library command asks only the first
  // three.
  typed_ = "10,20\n90\n2.0\nN\n";
  InsertDwgBlock(*module_);
  EXPECT_TRUE(module_->lastCommand.path.empty());
  std::vector<cad::Entity*> entities = ModelEntities();
  ASSERT_EQ(entities.size(), 1u);
  auto* reference = dynamic_cast<cad::BlockReference*>(entities[0]);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->block_name(), "门");
  // The tolerance is tighter than the gap of about 2.3e-8 that full-precision pi would leave here,
  // so the code must convert degrees with this same rounded constant.
  EXPECT_NEAR(reference->rotation(), 90 * 3.1415927 / 180, 1e-9);
  EXPECT_EQ(reference->scale_factors().x, 2.0);

  // The first run emptied the record's path, so it is set again. The block is by now in the
  // drawing, and this second insert works beside it.
  module_->lastCommand.path = library_.string();
  typed_ = "0,0\n\n\n\n";
  InsertDwgBlock(*module_);
  EXPECT_EQ(ModelEntities().size(), 4u) << "the reference and three entities";
  EXPECT_TRUE(std::filesystem::exists(library_)) << "a platform drawing stays";
}

// Each string gets one prompt further before the cancel: point, rotation, scale, explode question.
// All four run in the same drawing, so anything one leaves behind fails the later ones too.
TEST_F(InsertCommandTest, ACancelAtAnyPromptLeavesTheDrawingUnchanged) {
  for (const char* typed : {"\x03", "0,0\n\x03", "0,0\n\n\x03", "0,0\n\n\n\x03"}) {
    SCOPED_TRACE(typed);
    module_->lastCommand.path = library_.string();
    typed_ = typed;
    InsertDwgBlock(*module_);
    EXPECT_TRUE(ModelEntities().empty());
    // The block definition must be gone as well, not just the reference, or a cancelled insert
    // would still grow the drawing.
    EXPECT_TRUE(db_->block_table()->get_at("门").is_null());
  }
}

TEST_F(InsertCommandTest, TheIdFormUsesABlockTheDrawingHasAndReadsNoFile) {
  CCADWorkOperate operate(*module_);
  cad::ObjectId last;
  ASSERT_EQ(operate.InsertDwgAsBlock(library_.string(), "LIB", {}, 0, 1, last), 1);
  EXPECT_FALSE(last.is_null());
  const size_t count = ModelEntities().size();
  // The file does not exist, yet the call succeeds, because the drawing already has a block named
  // LIB from the first insert.
  EXPECT_EQ(
      operate.InsertDwgAsBlock((work_ / "missing.dxf").string(), "LIB", {5, 0, 0}, 0, 1, last), 1);
  EXPECT_EQ(ModelEntities().size(), 2 * count);
  // No block named OTHER exists, so the file has to be read; that fails with 0 and the printed
  // message.
  EXPECT_EQ(operate.InsertDwgAsBlock((work_ / "missing.dxf").string(), "OTHER", {}, 0, 1, 0), 0);
  EXPECT_NE(host_->transcript().find("\n打开文件错误，请检查文件是否存在或被损坏.\n"),
            std::string::npos);
}

TEST_F(InsertCommandTest, OnALayoutTheReferenceGoesToPaperSpace) {
  // TILEMODE 0 leaves the model tab for a layout, which makes paper space the current space.
  ASSERT_TRUE(host_->set_variable("TILEMODE", "0"));
  CCADWorkOperate operate(*module_);
  ASSERT_EQ(operate.InsertDwgAsBlock(library_.string(), "LIB", {}, 0, 1, 0), 1);
  EXPECT_TRUE(ModelEntities().empty());
  auto* paper = db_->object_as<cad::BlockTableRecord>(db_->paper_space_id());
  // Exactly one entity: the id form keeps the reference whole and does not explode it.
  EXPECT_EQ(paper->live_entities().size(), 1u);
}

}  // namespace

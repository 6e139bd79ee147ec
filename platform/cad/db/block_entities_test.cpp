// A block's entity list as erases and unerases change it: a block redefined again and again
// keeps only what it holds now, and an erased entity brought back takes its old place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

std::unique_ptr<Entity> line_at(double x) {
  return new_entity("LINE", {{100, "AcDbEntity"},
                             {8, "0"},
                             {100, "AcDbLine"},
                             dxf::real_tag(10, x),
                             dxf::real_tag(20, 0),
                             dxf::real_tag(30, 0),
                             dxf::real_tag(11, x),
                             dxf::real_tag(21, 1),
                             dxf::real_tag(31, 0)});
}

// The start x of each live line of the block, in order.
std::vector<double> line_starts(const Database& db, ObjectId block) {
  std::vector<double> starts;
  for (ObjectId id : db.object_as<BlockTableRecord>(block)->live_entities())
    if (const auto* line = db.object_as<Line>(id))
      starts.push_back(line->start_point().x);
  return starts;
}

TEST(BlockEntitiesTest, ARedefinedBlockKeepsWhatItHoldsNowAndAnUnerasedEntityItsPlace) {
  std::unique_ptr<Database> db = Database::create_default();
  const ObjectId block = db->add_block("FRAME").value();
  std::vector<ObjectId> first;
  for (int x = 0; x < 10; ++x)
    first.push_back(db->append_entity(line_at(x), block).value());
  // Redefined forty times, as a frame inserted per page is: the earlier copies are erased.
  std::vector<ObjectId> latest = first;
  for (int round = 1; round <= 40; ++round) {
    for (ObjectId id : db->object_as<BlockTableRecord>(block)->live_entities())
      ASSERT_TRUE(db->erase(id).ok());
    latest.clear();
    for (int x = 0; x < 3; ++x)
      latest.push_back(db->append_entity(line_at(100 * round + x), block).value());
  }
  const auto* record = db->object_as<BlockTableRecord>(block);
  EXPECT_EQ(record->live_entities(), latest);
  EXPECT_LE(record->entities().size(), 2 * latest.size());
  EXPECT_EQ(record->entities_with_erased().size(), 10u + 40 * 3);

  // Lines of the first definition, long swept out, come back before the latest ones and in
  // their own order, whichever is unerased first; the drawing saves them so.
  ASSERT_TRUE(db->unerase(first[7]).ok());
  ASSERT_TRUE(db->unerase(first[2]).ok());
  ASSERT_TRUE(db->unerase(first[2]).ok());  // live already: nothing moves
  const std::vector<double> expected{2, 7, 4000, 4001, 4002};
  EXPECT_EQ(line_starts(*db, block), expected);
  Database again;
  ASSERT_TRUE(again.read_dxf_text(db->to_dxf_text()).ok());
  EXPECT_EQ(line_starts(again, again.block_table()->get_at("FRAME")), expected);
}

// A layout's block whose entity was erased and swept out becomes the active paper space;
// unerased there, the entity is saved once, in the ENTITIES section with the others.
TEST(BlockEntitiesTest, AnErasedEntityOfALayoutSwitchedToIsSavedWhereItsBlockNowIs) {
  testing::TempFolder folder;
  const auto path = folder / "layouts.dxf";
  testing::ScriptRun made = testing::run_python_code(
      "import sys, ezdxf\n"
      "doc = ezdxf.new('R2004')\n"
      "doc.layouts.new('Second').add_line((5, 0), (5, 1))\n"
      "doc.saveas(sys.argv[1])\n",
      {path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Database db;
  ASSERT_TRUE(db.read_dxf_file(path).ok());
  ObjectId second;
  for (ObjectId id : db.block_table()->records())
    if (const auto* block = db.object_as<BlockTableRecord>(id);
        block != nullptr && block->is_paper_space() && block->name() != "*Paper_Space")
      second = id;
  ASSERT_FALSE(second.is_null());
  const std::vector<ObjectId> lines = db.object_as<BlockTableRecord>(second)->live_entities();
  ASSERT_EQ(lines.size(), 1u);
  const std::string handle = db.object(lines[0])->handle().text();
  ASSERT_TRUE(db.erase(lines[0]).ok());
  ASSERT_TRUE(db.make_active_paper_space(second).ok());
  ASSERT_TRUE(db.unerase(lines[0]).ok());

  const std::string text = db.to_dxf_text();
  const std::string end = db.line_ending();
  auto section = [&](const std::string& name) { return text.find("  2" + end + name + end); };
  const std::string mark = end + "  5" + end + handle + end;
  const size_t at = text.find(mark);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find(mark, at + 1), std::string::npos) << "saved twice";
  EXPECT_GT(at, section("ENTITIES")) << "saved in the BLOCKS section";
  EXPECT_LT(at, section("OBJECTS"));
}

}  // namespace
}  // namespace platform::cad

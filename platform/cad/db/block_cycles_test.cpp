/*
 * Checks cycle handling through the database: a reference that would nest its own block is refused
 * on append, and a file that already holds a cycle opens with the closing references removed and
 * noted. The last test builds deeply shared blocks without a cycle, whose extents are only
 * practical to compute if shared blocks are not expanded again for each use.
 */
#include "platform/cad/db/block_cycles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

// The block is given by name in group 2, so the name must match a block in the table for the
// reference to lead anywhere.
std::unique_ptr<Entity> reference_to(std::string_view block, double x = 0, double y = 0) {
  return new_entity("INSERT", {{100, "AcDbEntity"},
                               {8, "0"},
                               {100, std::string(BlockReference::kMarker)},
                               {2, std::string(block)},
                               dxf::real_tag(10, x),
                               dxf::real_tag(20, y),
                               dxf::real_tag(30, 0)});
}

std::unique_ptr<Entity> line(double x0, double y0, double x1, double y1) {
  return new_entity("LINE", {{100, "AcDbEntity"},
                             {8, "0"},
                             {100, "AcDbLine"},
                             dxf::real_tag(10, x0),
                             dxf::real_tag(20, y0),
                             dxf::real_tag(30, 0),
                             dxf::real_tag(11, x1),
                             dxf::real_tag(21, y1),
                             dxf::real_tag(31, 0)});
}

TEST(BlockCycleTest, AReferenceThatWouldNestItsOwnBlockIsRefused) {
  std::unique_ptr<Database> db = Database::create_default();
  const ObjectId a = db->add_block("A").value();
  const ObjectId b = db->add_block("B").value();
  ASSERT_TRUE(db->append_entity(reference_to("B"), a).ok());
  struct Case {
    const char* what;
    ObjectId owner;
    const char* inserted;
  };
  // A already holds B, so the first case is a cycle of one block and the second a cycle of two: B
  // would hold A, which holds B.
  const Case cases[] = {{"into itself", a, "A"}, {"through the block it holds", b, "A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted before the attempt, to show that a refused append leaves nothing behind in the
    // owner's list.
    const size_t before = db->object_as<BlockTableRecord>(c.owner)->live_entities().size();
    Result<ObjectId> added = db->append_entity(reference_to(c.inserted), c.owner);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code, kStatusSelfReference);
    EXPECT_EQ(db->object_as<BlockTableRecord>(c.owner)->live_entities().size(), before);
  }
  // The same references where they make no cycle are taken.
  EXPECT_TRUE(db->append_entity(reference_to("A")).ok());
  // C is new and nothing refers to it, so no path leads from B back to it.
  EXPECT_TRUE(db->append_entity(reference_to("B"), db->add_block("C").value()).ok());
}

// A few kilobytes in which two blocks hold four references to each other.
TEST(BlockCycleTest, ADrawingWithACycleOpensWithTheCycleTakenOutAndReported) {
  testing::TempFolder folder;
  const auto path = folder / "cycle.dxf";
  // The file is written by ezdxf because append_entity would refuse to build this cycle.
  testing::ScriptRun made = testing::run_python_code(
      "import sys, ezdxf\n"
      "doc = ezdxf.new('R2004')\n"
      "a = doc.blocks.new('A')\n"
      "b = doc.blocks.new('B')\n"
      "a.add_line((0, 0), (1, 1))\n"
      "for i in range(4):\n"
      "    a.add_blockref('B', (2 * i, 0))\n"
      "    b.add_blockref('A', (0, 2 * i))\n"
      "doc.modelspace().add_blockref('A', (0, 0))\n"
      "doc.saveas(sys.argv[1])\n",
      {path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;

  Database db;
  Result<void> read = db.read_dxf_file(path);
  ASSERT_TRUE(read.ok()) << read.error().message;
  // One note for each reference taken out. The search meets A first, so the four references to A
  // inside B close the cycle, and the four to B inside A stay.
  ASSERT_EQ(db.read_notes().size(), 4u);
  EXPECT_NE(db.read_notes()[0].find("\"A\" in block \"B\""), std::string::npos)
      << db.read_notes()[0];
  EXPECT_TRUE(references_closing_cycles(db).empty());

  // A's picture: its line and four empty B's beside it.
  const ObjectId top = db.model_space()->live_entities().front();
  std::optional<Extents3d> box = db.object_as<BlockReference>(top)->geom_extents();
  ASSERT_TRUE(box);
  // The references to B sit at x = 0, 2, 4 and 6, but B is empty now and adds nothing to the box.
  // Only the line from (0, 0) to (1, 1) counts, so the maximum is 1 and not 6.
  EXPECT_DOUBLE_EQ(box->max_point.x, 1);
  EXPECT_DOUBLE_EQ(box->max_point.y, 1);

  // Saved, the drawing holds no cycle any more and reads without a note.
  const auto saved = folder / "saved.dxf";
  // A second database reads the saved file, so the empty notes show that the removal reached the
  // file and not just the objects in memory.
  ASSERT_TRUE(db.save_as(saved).ok());
  Database again;
  ASSERT_TRUE(again.read_dxf_file(saved).ok());
  EXPECT_TRUE(again.read_notes().empty());
}

// Block L0 holds a line from (0, 0) to (1, 1); each Lk holds four references to L(k-1) side
// by side, so L14 stands for 4^14 lines: its extents must come from each reference once.
TEST(BlockCycleTest, ExtentsOfDeeplySharedBlocksTakeEachReferenceOnce) {
  constexpr int kLevels = 14;
  std::unique_ptr<Database> db = Database::create_default();
  ASSERT_TRUE(db->append_entity(line(0, 0, 1, 1), db->add_block("L0").value()).ok());
  // The width of the block one level down. L1 places L0 at x = 0, 1, 2 and 3 and is 4 wide; L2
  // places L1 at 0, 4, 8 and 12 and is 16 wide.
  double width = 1;
  for (int level = 1; level <= kLevels; ++level) {
    const ObjectId block = db->add_block("L" + std::to_string(level)).value();
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(
          db->append_entity(reference_to("L" + std::to_string(level - 1), i * width), block).ok());
    }
    width *= 4;
  }
  const ObjectId top = db->append_entity(reference_to("L" + std::to_string(kLevels))).value();
  // There are 14 * 4 + 1 = 57 references in all, but expanding each use separately would visit
  // 4^14 = 268435456 lines.
  std::optional<Extents3d> box = db->object_as<BlockReference>(top)->geom_extents();
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->min_point.x, 0);
  // Each level is four times as wide as the one below, starting from 1. The height stays 1, since
  // the copies are shifted along x only.
  EXPECT_DOUBLE_EQ(box->max_point.x, std::pow(4.0, kLevels));
  EXPECT_DOUBLE_EQ(box->max_point.y, 1);
}

}  // namespace
}  // namespace platform::cad

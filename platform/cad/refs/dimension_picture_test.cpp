// A dimension that an explode, a copy or a move places elsewhere takes its picture along.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/refs/block_insert.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

// A block "PART" holding a rendered linear dimension from (0, 0) to (40, 0), its line 10
// above, and one reference of it in model space.
constexpr const char* kMakeDrawing = R"(
import sys, ezdxf
doc = ezdxf.new("R2004")
part = doc.blocks.new("PART")
part.add_linear_dim(base=(0, 10), p1=(0, 0), p2=(40, 0)).render()
doc.modelspace().add_blockref("PART", (0, 0))
doc.saveas(sys.argv[1])
)";

// The box of a block's entities.
Extents3d block_box(const Database& db, const std::string& name) {
  // The name must belong to a block in `db`, since the record found is used at once.
  auto* block = db.object_as<BlockTableRecord>(db.block_table()->get_at(name));
  // The box starts inside out, so the first entity with extents replaces all four bounds. A block
  // that draws nothing keeps the inverted box, which then fails the comparisons of the callers.
  // Heights are not gathered: z stays 0.
  Extents3d box{{1e300, 1e300, 0}, {-1e300, -1e300, 0}};
  for (ObjectId id : block->live_entities()) {
    std::optional<Extents3d> part = db.object_as<Entity>(id)->geom_extents();
    if (!part)
      continue;
    box.min_point.x = std::min(box.min_point.x, part->min_point.x);
    box.min_point.y = std::min(box.min_point.y, part->min_point.y);
    box.max_point.x = std::max(box.max_point.x, part->max_point.x);
    box.max_point.y = std::max(box.max_point.y, part->max_point.y);
  }
  return box;
}

// Inserts PART at three placements, explodes each reference and compares the picture of the
// resulting dimension with the placed original. In PART the picture runs from (0, 0) to (40, 10).
// Moving by (100, 50) gives 100 to 140 by 50 to 60, doubling gives 80 by 20, and a quarter turn
// takes (x, y) to (-y, x), hence x from -10 to 0 and y from 0 to 40.
TEST(DimensionPicture, ExplodedDimensionsDrawWhereTheyNowStand) {
  testing::TempFolder folder;
  const auto path = folder / "part.dxf";
  const testing::ScriptRun made = testing::run_python_code(kMakeDrawing, {path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  struct Case {
    const char* what;
    Point3d at;
    double scale;
    double rotation;
    // The picture's box after the explode.
    double min_x, min_y, max_x, max_y;
  } cases[] = {
      {"moved", {100, 50, 0}, 1, 0, 100, 50, 140, 60},
      {"scaled", {0, 0, 0}, 2, 0, 0, 0, 80, 20},
      {"turned a quarter", {0, 0, 0}, 1, 1.5707963267948966, -10, 0, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reads the drawing anew, so the references and picture blocks added by one case
    // cannot affect the next.
    Database db;
    ASSERT_TRUE(db.read_dxf_file(path).ok());
    const ObjectId part = db.block_table()->get_at("PART");
    Result<std::unique_ptr<BlockReference>> reference =
        make_block_reference(db, part, c.at, {c.scale, c.scale, c.scale}, c.rotation);
    ASSERT_TRUE(reference.ok());
    Result<ObjectId> placed = db.append_entity(std::move(reference).value());
    ASSERT_TRUE(placed.ok());
    Result<std::vector<std::unique_ptr<Entity>>> pieces =
        explode(*db.object_as<BlockReference>(placed.value()));
    ASSERT_TRUE(pieces.ok()) << pieces.error().message;
    // PART holds a single entity, so exactly one piece must come out; the check also guards the
    // index below.
    ASSERT_EQ(pieces.value().size(), 1u);
    auto* dimension = dynamic_cast<Dimension*>(pieces.value()[0].get());
    ASSERT_NE(dimension, nullptr);
    auto* original =
        db.object_as<Dimension>(db.object_as<BlockTableRecord>(part)->live_entities().front());
    // The dimension draws through the block it names. If both dimensions named the same block,
    // placing one picture would displace the other.
    EXPECT_NE(dimension->block_name(), original->block_name()) << "a picture of its own";
    // Measured after the explode, so it would show a picture that was transformed in place: the
    // right edge would then be near 140 in the moved case or 80 in the scaled one, not 40.
    const Extents3d before = block_box(db, original->block_name());
    EXPECT_NEAR(before.max_point.x, 40, 0.5) << "the block's dimension keeps its picture";
    // The piece is not in the database yet, but its picture block must be, as it is looked up by
    // name here.
    const Extents3d box = block_box(db, dimension->block_name());
    // Arrow heads and text stand out a little from the measured points.
    const double slack = 3 * c.scale;
    // The slack grows with the scale because arrow heads and text are scaled too: 3 units at scale
    // 1, 6 at scale 2, where a right edge from 74 to 86 passes.
    EXPECT_NEAR(box.min_point.x, c.min_x, slack);
    EXPECT_NEAR(box.min_point.y, c.min_y, slack);
    EXPECT_NEAR(box.max_point.x, c.max_x, slack);
    EXPECT_NEAR(box.max_point.y, c.max_y, slack);
    // This hands the piece over to the database, so it comes after the last use of `dimension`,
    // which points into it.
    ASSERT_TRUE(db.append_entity(std::move(pieces.value()[0])).ok());
    Database reread;
    ASSERT_TRUE(reread.read_dxf_text(db.to_dxf_text()).ok()) << "the drawing stays sound";
  }
}

// What the reference commands do: a copy taken out of a reference (exploded, or cloned and
// placed as the reference places it) and then moved by a displacement before it is
// appended; and a dimension in the drawing moved where it is. Each draws at its grips.
TEST(DimensionPicture, MovedDimensionsDrawAtTheirGrips) {
  testing::TempFolder folder;
  const auto path = folder / "part.dxf";
  const testing::ScriptRun made = testing::run_python_code(kMakeDrawing, {path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // The two steps add up to a shift of (150, 50). The measured points (0, 0) and (40, 0) therefore
  // end at (150, 50) and (190, 50), and the dimension line goes from y = 10 to y = 60, whichever
  // way is taken.
  const Placement reference_placement{{0, 0, 0}, {100, 50, 0}, {1, 1, 1}, 0};
  Placement displacement;
  displacement.position = {50, 0, 0};
  enum How { kExploded, kCloned, kInPlace };
  for (How how : {kExploded, kCloned, kInPlace}) {
    // A failure names the way by its number: 0 exploded, 1 cloned, 2 in place.
    SCOPED_TRACE(how);
    Database db;
    ASSERT_TRUE(db.read_dxf_file(path).ok());
    const ObjectId part = db.block_table()->get_at("PART");
    auto* original =
        db.object_as<Dimension>(db.object_as<BlockTableRecord>(part)->live_entities().front());
    ASSERT_NE(original, nullptr);
    Dimension* placed = nullptr;
    // The block's own dimension is moved while it belongs to the database, so nothing is appended
    // in this case.
    if (how == kInPlace) {
      ASSERT_TRUE(original->transform_by(reference_placement).ok());
      ASSERT_TRUE(original->transform_by(displacement).ok());
      placed = original;
    } else {
      std::unique_ptr<Entity> copy;
      // The explode applies the reference's placement itself. The clone below starts at the
      // original's coordinates and has to be given the same placement by hand.
      if (how == kExploded) {
        Result<std::unique_ptr<BlockReference>> reference =
            make_block_reference(db, part, {100, 50, 0}, {1, 1, 1}, 0);
        ASSERT_TRUE(reference.ok());
        Result<ObjectId> at = db.append_entity(std::move(reference).value());
        ASSERT_TRUE(at.ok());
        Result<std::vector<std::unique_ptr<Entity>>> pieces =
            explode(*db.object_as<BlockReference>(at.value()));
        ASSERT_TRUE(pieces.ok());
        copy = std::move(pieces.value()[0]);
      } else {
        copy = clone_entity(*original);
        ASSERT_TRUE(copy->transform_by(reference_placement).ok());
      }
      // This second transform meets an entity that was already placed once and is still outside
      // the database; the picture has to follow this step as well as the first.
      ASSERT_TRUE(copy->transform_by(displacement).ok());
      // Appending takes the copy over and leaves `copy` empty, so the dimension is fetched again
      // through its id.
      Result<ObjectId> appended = db.append_entity(std::move(copy));
      ASSERT_TRUE(appended.ok());
      placed = db.object_as<Dimension>(appended.value());
    }
    ASSERT_NE(placed, nullptr);
    const auto* linear = dynamic_cast<RotatedDimension*>(placed);
    ASSERT_NE(linear, nullptr);
    // The measured points are plain coordinates and must match almost exactly. The picture's box
    // below gets 3 units of room for arrow heads and text.
    EXPECT_TRUE(linear->x_line1_point().is_equal_to({150, 50, 0}, Tolerance{1e-9, 1e-9}));
    EXPECT_TRUE(linear->x_line2_point().is_equal_to({190, 50, 0}, Tolerance{1e-9, 1e-9}));
    // The block name is read only now, after both moves, so the box is that of whichever picture
    // the dimension ends up with.
    const Extents3d box = block_box(db, placed->block_name());
    EXPECT_NEAR(box.min_point.x, 150, 3);
    EXPECT_NEAR(box.max_point.x, 190, 3);
    EXPECT_NEAR(box.min_point.y, 50, 3);
    EXPECT_NEAR(box.max_point.y, 60, 3);
    // Its extents are its picture's.
    std::optional<Extents3d> extents = placed->geom_extents();
    ASSERT_TRUE(extents.has_value());
    EXPECT_NEAR(extents->min_point.x, box.min_point.x, 1e-9);
    EXPECT_NEAR(extents->max_point.y, box.max_point.y, 1e-9);
    Database reread;
    ASSERT_TRUE(reread.read_dxf_text(db.to_dxf_text()).ok()) << "the drawing stays sound";
  }
}

}  // namespace
}  // namespace platform::cad

// Every kind of make_every_kind.py's pair, moved by its own transform in drawing 1, has the
// grips and the box that ezdxf gave the moved copy in drawing 2: a transform moves all an
// entity draws (a dimension its picture too). Kinds kept only as data refuse to be moved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/modeler_entities.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/outline_entities.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

// How far the fixture moves the changed copies.
constexpr Vector3d kMove{7, 3, 0};
// ezdxf and this host each write the moved numbers; they agree to far below this.
constexpr Tolerance kWritten{1e-6, 1e-6};

Entity* Find(const Database& db, const std::string& handle) {
  Result<ObjectId> id = db.get_object_id(handle);
  return id.ok() ? db.object_as<Entity>(id.value()) : nullptr;
}

TEST(MovedKindsTest, EachKindMovedByItsTransformIsWhereTheMovedCopyIs) {
  testing::TempFolder folder;
  const testing::ScriptRun made = testing::run_python_script(
      ATELION_SOURCE_DIR "/platform/cad/testdata/make_every_kind.py", {folder.path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Database db1, db2;
  ASSERT_TRUE(db1.read_dxf_file(folder.path() / "kinds1.dwg").ok());
  ASSERT_TRUE(db2.read_dxf_file(folder.path() / "kinds2.dwg").ok());
  std::ifstream listed(folder.path() / "every_kind.txt");
  Placement move;
  move.position = {kMove.x, kMove.y, kMove.z};
  int moved = 0;
  for (std::string line; std::getline(listed, line);) {
    std::istringstream fields(line);
    std::string handle, expected, kind;
    fields >> handle >> expected >> kind;
    if (expected != "changed")
      continue;
    SCOPED_TRACE(kind + " " + handle);
    Entity* entity = Find(db1, handle);
    const Entity* target = Find(db2, handle);
    ASSERT_TRUE(entity != nullptr && target != nullptr);
    const std::vector<Point3d> before = entity->grip_points();
    Result<void> done = entity->transform_by(move);
    if (dynamic_cast<ModelerGeometry*>(entity) || dynamic_cast<ProxyEntity*>(entity)) {
      ASSERT_FALSE(done.ok());
      EXPECT_EQ(done.error().code, kStatusWrongObjectType);
      continue;
    }
    ASSERT_TRUE(done.ok()) << done.error().message;
    ++moved;
    const std::vector<Point3d> grips = entity->grip_points();
    const std::vector<Point3d> expected_grips = target->grip_points();
    ASSERT_EQ(grips.size(), expected_grips.size());
    for (size_t i = 0; i < grips.size(); ++i) {
      // A point ezdxf writes unused (at the origin) it does not move; this host moves it.
      if (before[i] == Point3d{} && expected_grips[i] == Point3d{})
        continue;
      EXPECT_TRUE(grips[i].is_equal_to(expected_grips[i], kWritten))
          << i << ": " << grips[i].x << "," << grips[i].y << "," << grips[i].z << " against "
          << expected_grips[i].x << "," << expected_grips[i].y << "," << expected_grips[i].z;
    }
    const std::optional<Extents3d> box = entity->geom_extents();
    const std::optional<Extents3d> expected_box = target->geom_extents();
    ASSERT_TRUE(box && expected_box);
    EXPECT_TRUE(box->min_point.is_equal_to(expected_box->min_point, kWritten));
    EXPECT_TRUE(box->max_point.is_equal_to(expected_box->max_point, kWritten));
    const auto* dimension = dynamic_cast<const Dimension*>(entity);
    if (dimension != nullptr && !dimension->block_name().empty()) {
      const auto* expected_dimension = dynamic_cast<const Dimension*>(target);
      ASSERT_NE(expected_dimension, nullptr);
      EXPECT_NE(dimension->block_name(), expected_dimension->block_name())
          << "a picture of its own";
    }
  }
  EXPECT_GE(moved, 20);
  Database reread;
  ASSERT_TRUE(reread.read_dxf_text(db1.to_dxf_text()).ok()) << "the drawing stays sound";
}

// A multiline carries each element's offset as its first parameter; one that carries none is
// boxed by its style's offsets, justified and scaled: the same box.
TEST(MovedKindsTest, AMultilineWithoutParametersIsBoxedByItsStyle) {
  testing::TempFolder folder;
  const testing::ScriptRun made = testing::run_python_script(
      ATELION_SOURCE_DIR "/platform/cad/testdata/make_every_kind.py", {folder.path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Database db;
  ASSERT_TRUE(db.read_dxf_file(folder.path() / "kinds1.dwg").ok());
  Mline* mline = nullptr;
  for (ObjectId id : db.model_space()->live_entities())
    mline = mline ? mline : db.object_as<Mline>(id);
  ASSERT_NE(mline, nullptr);
  const std::optional<Extents3d> carried = mline->geom_extents();
  ASSERT_TRUE(carried.has_value());
  EXPECT_NEAR(carried->min_point.y, -1, 1e-9) << "the top-justified standard style";
  std::erase_if(mline->mutable_tags(), [](const dxf::Tag& tag) {
    return tag.code == 74 || tag.code == 41 || tag.code == 75 || tag.code == 42;
  });
  const std::optional<Extents3d> styled = mline->geom_extents();
  ASSERT_TRUE(styled.has_value());
  EXPECT_TRUE(styled->min_point.is_equal_to(carried->min_point, kWritten));
  EXPECT_TRUE(styled->max_point.is_equal_to(carried->max_point, kWritten));
}

}  // namespace
}  // namespace platform::cad

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/hatch_boundary.h"
#include "platform/cad/entities/other_entities.h"

namespace platform::cad {
namespace {

using dxf::Tag;

Tag t(int code, std::string value) {
  return {code, std::move(value)};
}
Tag r(int code, double value) {
  return dxf::real_tag(code, value);
}

// A hatch with every kind of path and edge, a pattern line, a seed point and xdata; each
// number is given as read (`before`) and as the placement below must leave it (`after`).
struct HatchCase {
  std::vector<Tag> before;
  std::vector<Tag> after;
};

HatchCase every_kind_of_path() {
  HatchCase c;
  auto both = [&](Tag tag) {
    c.before.push_back(tag);
    c.after.push_back(tag);
  };
  auto moved = [&](int code, double from, double to) {
    c.before.push_back(r(code, from));
    c.after.push_back(r(code, to));
  };
  // Placement: base (0,0,0) to (10,0,0), scale 2, a quarter turn: (x, y) -> (10 - 2y, 2x).
  both(t(100, "AcDbEntity"));
  both(t(8, "0"));
  both(t(100, "AcDbHatch"));
  both(r(10, 0));  // the elevation point: only z moves
  both(r(20, 0));
  moved(30, 5, 10);
  both(t(2, "USER"));
  both(t(70, "0"));
  both(t(71, "0"));
  both(t(91, "2"));
  // A polyline path with a bulge.
  both(t(92, "3"));
  both(t(72, "1"));
  both(t(73, "1"));
  both(t(93, "2"));
  moved(10, 1, 10);
  moved(20, 0, 2);
  both(r(42, 0.5));
  moved(10, 2, 10);
  moved(20, 0, 4);
  both(r(42, 0));
  both(t(97, "0"));
  // An edge path: line, circular arc, elliptic arc, spline.
  both(t(92, "1"));
  both(t(93, "4"));
  both(t(72, "1"));
  moved(10, 0, 10);
  moved(20, 0, 0);
  moved(11, 1, 10);
  moved(21, 0, 2);
  both(t(72, "2"));
  moved(10, 1, 8);
  moved(20, 1, 2);
  moved(40, 1, 2);
  moved(50, 0, 90);
  moved(51, 90, 180);
  both(t(73, "1"));
  both(t(72, "3"));
  moved(10, 0, 8);
  moved(20, 1, 0);
  moved(11, 2, 0);  // the major axis: a vector, scaled and turned
  moved(21, 0, 4);
  both(r(40, 0.5));  // the ratio and the parameters stay
  both(r(50, 0));
  both(r(51, 180));
  both(t(73, "1"));
  both(t(72, "4"));
  both(t(94, "3"));
  both(t(73, "0"));
  both(t(74, "0"));
  both(t(95, "8"));
  both(t(96, "4"));
  for (double knot : {0, 0, 0, 0, 1, 1, 1, 1})
    both(r(40, knot));
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {2, 1}, {3, 0}}) {
    moved(10, x, 10 - 2 * y);
    moved(20, y, 2 * x);
  }
  both(t(97, "0"));
  // The pattern: its angle and scale, one line (angle, base point, offset vector, a dash).
  both(t(75, "1"));
  both(t(76, "0"));
  moved(52, 0, 90);
  moved(41, 1, 2);
  both(t(77, "0"));
  both(t(78, "1"));
  moved(53, 45, 135);
  moved(43, 1, 10);
  moved(44, 0, 2);
  moved(45, 1, -2);
  moved(46, 1, 2);
  both(t(79, "1"));
  moved(49, 0.5, 1);
  // A seed point, then xdata that stays as read.
  both(t(98, "1"));
  moved(10, 5, 0);
  moved(20, 5, 10);
  both(t(1001, "APP"));
  both(r(1010, 3));
  both(r(1020, 4));
  return c;
}

void expect_same_tags(const std::vector<Tag>& got, const std::vector<Tag>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, want[i].code) << "tag " << i;
    std::optional<double> a = dxf::parse_real(got[i].value);
    std::optional<double> b = dxf::parse_real(want[i].value);
    if (a && b)
      EXPECT_NEAR(*a, *b, 1e-9) << "tag " << i << " (group " << want[i].code << ")";
    else
      EXPECT_EQ(got[i].value, want[i].value) << "tag " << i;
  }
}

TEST(HatchTransformTest, MovesEveryPathKindThePatternAndTheSeedPoints) {
  HatchCase c = every_kind_of_path();
  std::unique_ptr<Entity> hatch = new_entity("HATCH", c.before);
  ASSERT_NE(dynamic_cast<Hatch*>(hatch.get()), nullptr);
  ASSERT_TRUE(hatch->transform_by(Placement{{0, 0, 0}, {10, 0, 0}, {2, 2, 2}, kPi / 2}).ok());
  expect_same_tags(hatch->tags(), c.after);
}

TEST(HatchTransformTest, RefusesANonUniformScale) {
  std::unique_ptr<Entity> hatch = new_entity("HATCH", every_kind_of_path().before);
  Result<void> stretched = hatch->transform_by(Placement{{0, 0, 0}, {0, 0, 0}, {2, 1, 1}, 0});
  ASSERT_FALSE(stretched.ok());
  EXPECT_EQ(hatch->tags(), every_kind_of_path().before);
}

TEST(HatchBoundaryTest, DecodesThePathsWithTheirValues) {
  std::unique_ptr<Entity> entity = new_entity("HATCH", every_kind_of_path().before);
  HatchBoundary boundary = decode_hatch_boundary(*dynamic_cast<Hatch*>(entity.get()));
  ASSERT_TRUE(boundary.has_paths);
  ASSERT_EQ(boundary.paths.size(), 2u);
  ASSERT_TRUE(boundary.paths[0].is_polyline());
  ASSERT_EQ(boundary.paths[0].vertices.size(), 2u);
  EXPECT_EQ(boundary.paths[0].vertices[0].bulge, 0.5);
  const std::vector<HatchEdge>& edges = boundary.paths[1].edges;
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_EQ(edges[1].kind, HatchEdge::kCircularArc);
  EXPECT_EQ(edges[1].end_angle.value, 90);
  EXPECT_EQ(edges[2].radius.value, 0.5);
  EXPECT_EQ(edges[3].knots.size(), 8u);
  EXPECT_EQ(edges[3].controls.size(), 4u);
}

// Paths cut short (a count or a flag missing at the end of the record) end the paths there:
// nothing is read past the hatch's tags.
TEST(HatchBoundaryTest, PathsCutShortEndWhereTheTagsEnd) {
  struct Case {
    const char* name;
    std::vector<Tag> paths;
    size_t vertices;
  };
  const std::vector<Case> cases = {
      {"polyline path without its flag", {t(91, "1"), t(92, "2")}, 0},
      {"polyline path without its count", {t(91, "1"), t(92, "2"), t(72, "0")}, 0},
      {"polyline path with fewer vertices",
       {t(91, "1"), t(92, "2"), t(72, "0"), t(93, "3"), r(10, 1), r(20, 2)},
       1},
      {"edge path without its count", {t(91, "1"), t(92, "1")}, 0},
      {"more paths counted than given", {t(91, "5"), t(92, "1"), t(93, "0")}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Tag> tags = {t(100, "AcDbEntity"), t(8, "0"), t(100, "AcDbHatch")};
    tags.insert(tags.end(), c.paths.begin(), c.paths.end());
    std::unique_ptr<Entity> entity = new_entity("HATCH", tags);
    auto* hatch = dynamic_cast<Hatch*>(entity.get());
    HatchBoundary boundary = decode_hatch_boundary(*hatch);
    EXPECT_TRUE(boundary.has_paths) << c.name;
    EXPECT_EQ(boundary.paths_end, tags.size()) << c.name;
    size_t vertices = 0;
    for (const HatchPath& path : boundary.paths)
      vertices += path.vertices.size();
    EXPECT_EQ(vertices, c.vertices) << c.name;
    EXPECT_TRUE(hatch->transform_by(Placement{{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, 0}).ok()) << c.name;
  }
}

}  // namespace
}  // namespace platform::cad

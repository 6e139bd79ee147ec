/*
 * Reads what dimensions need beyond plain tag lookups: grip points, a bounding box, angles and
 * per-dimension style overrides. The box comes from the entities of the dimension's picture block,
 * found by name through the database, with the base entity's box as the fallback. Overrides come
 * from the extended data and have defaults when absent. The registration picks a class by subclass
 * marker, where the order of the tests matters.
 */
#include "platform/cad/entities/dimensions.h"

#include <optional>

#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

namespace {

// DIMJOGANG when a jogged radial dimension overrides nothing.
constexpr double kDefaultJogAngleDegrees = 45.0;

// The value of dimension variable `code` in the dimension's own overrides: the ACAD xdata
// "DSTYLE" list of 1070 variable codes, each followed by its value.
std::optional<std::string> style_override(const DbObject& dimension, int code) {
  std::vector<dxf::Tag> acad = dimension.xdata("ACAD");
  bool in_dstyle = false;
  // Stops one short of the end, so that a variable code has a tag after it to return as its value.
  for (size_t i = 0; i + 1 < acad.size(); ++i) {
    if (acad[i].code == 1000 && acad[i].value == "DSTYLE")
      in_dstyle = true;
    if (!in_dstyle)
      continue;
    // The closing brace ends the list; codes after it are not overrides.
    if (acad[i].code == 1002 && acad[i].value == "}")
      break;
    if (acad[i].code == 1070 && dxf::parse_integer(acad[i].value) == code)
      return acad[i + 1].value;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The oblique angle sits in the aligned subclass in AutoCAD's files and in the common
// dimension subclass in ezdxf's: read either.
double oblique_of(const Dimension& dimension) {
  // The aligned subclass wins when both hold the group; with neither, the angle is 0.
  const dxf::Tag* tag = dimension.find(AlignedDimension::kOwnMarker, 52);
  if (tag == nullptr)
    tag = dimension.find(Dimension::kMarker, 52);
  double degrees = tag != nullptr ? dxf::parse_real(tag->value).value_or(0.0) : 0.0;
  return degrees_to_radians(degrees);
}

}  // namespace

// Collects the groups 10 to 17 from the subclasses in tag order, so a point's index depends on how
// the record is written and not on its group code.
std::vector<Point3d> Dimension::grip_points() const {
  std::vector<Point3d> points;
  std::string_view marker;
  for (size_t i = 0; i < tag_count(); ++i) {
    const int code = tag_code(i);
    // Extended data begins here and holds no grip points.
    if (code == 1001)
      break;
    if (code == 100) {
      marker = tag_value(i);
      continue;
    }
    // Skips the tags ahead of the first subclass marker and the common entity part, whose groups
    // are not dimension points.
    if (marker.empty() || marker == kAcDbEntity || code < 10 || code > 17)
      continue;
    Point3d p{dxf::parse_real(tag_value(i)).value_or(0), 0, 0};
    if (i + 1 < tag_count() && tag_code(i + 1) == code + 10)
      p.y = dxf::parse_real(tag_value(++i)).value_or(0);
    // The index has moved on if there was a y, so this looks at the tag after it: 13, 23, 33 with
    // values 1, 2, 0 give (1, 2, 0).
    if (i + 1 < tag_count() && tag_code(i + 1) == code + 20)
      p.z = dxf::parse_real(tag_value(++i)).value_or(0);
    points.push_back(p);
  }
  return points;
}

std::optional<Extents3d> Dimension::geom_extents() const {
  const Database* db = database();
  const SymbolTable* blocks = db != nullptr ? db->block_table() : nullptr;
  const auto* picture =
      blocks != nullptr ? db->object_as<BlockTableRecord>(blocks->get_at(block_name())) : nullptr;
  // Without a database, a block table or the named block there is no picture to measure.
  if (picture == nullptr)
    return Entity::geom_extents();
  std::optional<Extents3d> box;
  for (ObjectId id : picture->live_entities()) {
    const auto* entity = db->object_as<Entity>(id);
    std::optional<Extents3d> part = entity != nullptr ? entity->geom_extents() : std::nullopt;
    if (!part)
      continue;
    // The first box seeds the result; starting from an empty box at the origin would wrongly pull
    // the origin in.
    if (!box) {
      box = part;
      continue;
    }
    // The two extreme corners are enough to merge boxes: (0, 0)-(1, 1) with (2, -1)-(3, 0) gives
    // (0, -1)-(3, 1).
    box->add(part->min_point);
    box->add(part->max_point);
  }
  // A picture in which nothing has a box counts as no picture.
  return box ? box : Entity::geom_extents();
}

double AlignedDimension::oblique() const {
  return oblique_of(*this);
}

double RotatedDimension::oblique() const {
  return oblique_of(*this);
}

double RotatedDimension::rotation() const {
  // The angle is read from the aligned subclass, which a rotated dimension also carries.
  return degrees_to_radians(real(AlignedDimension::kOwnMarker, 50, 0.0));
}

int ArcDimension::arc_symbol_type() const {
  std::optional<std::string> value = style_override(*this, 90);
  // An absent or unreadable override gives 0.
  return value ? static_cast<int>(dxf::parse_integer(*value).value_or(0)) : 0;
}

double RadialDimensionLarge::jog_angle() const {
  std::optional<std::string> value = style_override(*this, 50);
  double degrees =
      value ? dxf::parse_real(*value).value_or(kDefaultJogAngleDegrees) : kDefaultJogAngleDegrees;
  return degrees_to_radians(degrees);
}

void register_dimension_kinds(EntityKinds& kinds) {
  kinds.add("DIMENSION", [](const RecordTags& tags, ObjectRoom room) {
    // The subclass markers name the kind; a rotated dimension also carries the aligned one.
    if (tags.has_marker("AcDbRotatedDimension"))
      return make_in<RotatedDimension>(room);
    // Must stay after the rotated test: a rotated dimension has this marker too and would be built
    // as a plain aligned one.
    if (tags.has_marker(AlignedDimension::kOwnMarker))
      return make_in<AlignedDimension>(room);
    if (tags.has_marker(TwoLineAngularDimension::kOwnMarker))
      return make_in<TwoLineAngularDimension>(room);
    if (tags.has_marker(ThreePointAngularDimension::kOwnMarker))
      return make_in<ThreePointAngularDimension>(room);
    if (tags.has_marker(DiametricDimension::kOwnMarker))
      return make_in<DiametricDimension>(room);
    if (tags.has_marker(RadialDimension::kOwnMarker))
      return make_in<RadialDimension>(room);
    if (tags.has_marker(OrdinateDimension::kOwnMarker))
      return make_in<OrdinateDimension>(room);
    return make_in<Dimension>(room);  // a dimension of no known kind keeps its tags
  });
  // These two have record names of their own, so no marker needs testing.
  kinds.add<ArcDimension>("ARC_DIMENSION");
  kinds.add<RadialDimensionLarge>("LARGE_RADIAL_DIMENSION");
}

}  // namespace platform::cad

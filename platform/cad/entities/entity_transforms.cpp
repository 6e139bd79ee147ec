// Each entity kind's transform_by: the geometry in its tags moved by a placement, every
// other tag left as it is.
#include <algorithm>
#include <cmath>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/hatch_boundary.h"
#include "platform/cad/entities/modeler_entities.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/outline_entities.h"
#include "platform/cad/entities/text_entities.h"

namespace platform::cad {

namespace {

// The callers return this before they change a tag, so an entity that refuses a placement keeps
// its geometry as it was.
Error cannot_scale(const Entity& entity) {
  return Error{kStatusInvalidInput,
               "a " + entity.dxf_name() + " cannot be scaled differently in x and y"};
}

// Rewrites every point of group `code` in `marker` (with its y and z when they follow).
void move_points(Entity& entity, std::string_view marker, int code, const Placement& placement) {
  // Values are rewritten in place and no tag is added or removed, so the span indices stay right
  // through the whole loop.
  std::vector<dxf::Tag>& tags = entity.mutable_tags();
  for (const DbObject::Span& span : entity.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags[i].code != code)
        continue;
      // A coordinate that does not parse counts as 0, and the moved result is written over it.
      Point3d p{dxf::parse_real(tags[i].value).value_or(0), 0, 0};
      // The y and z count only when they follow directly: 10 is completed by 20 and then 30, 11 by
      // 21 and 31. Without a y, no z is looked for.
      bool has_y = i + 1 < span.end && tags[i + 1].code == code + 10;
      bool has_z = has_y && i + 2 < span.end && tags[i + 2].code == code + 20;
      if (has_y)
        p.y = dxf::parse_real(tags[i + 1].value).value_or(0);
      if (has_z)
        p.z = dxf::parse_real(tags[i + 2].value).value_or(0);
      // The point is moved whole even when it has no y or z tag, since a turn mixes x and y. A
      // coordinate without a tag goes in as 0 and its result is dropped.
      Point3d q = placement.apply(p);
      tags[i].value = dxf::format_real(q.x);
      if (has_y)
        tags[i + 1].value = dxf::format_real(q.y);
      if (has_z)
        tags[i + 2].value = dxf::format_real(q.z);
    }
  }
}

// A group that is absent stays absent, so no default value is scaled and written into the entity.
void scale_real(Entity& entity, std::string_view marker, int code, double factor) {
  if (size_t at = entity.find_index(marker, code); at != DbObject::kNotFound)
    entity.set_real(marker, code, dxf::parse_real(entity.tag_value(at)).value_or(0) * factor);
}

// The placement turns in radians while the tags hold degrees: 30 turned by pi/2 becomes 120. An
// absent group counts as 0, so callers test for it first where it must stay absent. The sum is not
// wrapped: 300 turned by 90 is written as 390.
void turn_degrees(Entity& entity, std::string_view marker, int code, double radians) {
  entity.set_real(marker, code, entity.real(marker, code, 0.0) + radians_to_degrees(radians));
}

// A vector of no length comes back unchanged, which avoids a division by zero.
Vector3d unit(const Vector3d& v) {
  double length = v.length();
  return length > 0 ? v * (1.0 / length) : v;
}

// Rewrites the vector of group `code` (with code+10, code+20) in every span of `marker`;
// `normalize` keeps it a unit vector.
void move_vectors(Entity& entity, std::string_view marker, int code, const Placement& placement,
                  bool normalize) {
  // This walks the tags as move_points does, but goes through the vector form of Placement::apply,
  // so the base and position play no part.
  std::vector<dxf::Tag>& tags = entity.mutable_tags();
  for (const DbObject::Span& span : entity.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags[i].code != code)
        continue;
      bool has_y = i + 1 < span.end && tags[i + 1].code == code + 10;
      bool has_z = has_y && i + 2 < span.end && tags[i + 2].code == code + 20;
      Vector3d v{dxf::parse_real(tags[i].value).value_or(0),
                 has_y ? dxf::parse_real(tags[i + 1].value).value_or(0) : 0,
                 has_z ? dxf::parse_real(tags[i + 2].value).value_or(0) : 0};
      // The scale changes the length as well as the direction: (1, 0, 0) under a scale of 2
      // becomes (2, 0, 0), and unit() brings it back to (1, 0, 0). Callers ask for that where the
      // group is a pure direction, and not where its length means something.
      Vector3d w = placement.apply(v);
      if (normalize)
        w = unit(w);
      tags[i].value = dxf::format_real(w.x);
      if (has_y)
        tags[i + 1].value = dxf::format_real(w.y);
      if (has_z)
        tags[i + 2].value = dxf::format_real(w.z);
    }
  }
}

// Every point group 10-17 of every subclass after AcDbEntity (a dimension's or vertex's).
void move_points_of_data_subclasses(Entity& entity, const Placement& placement) {
  // move_points visits every span of a marker, so each name is kept once. A marker listed twice
  // would have its points moved twice.
  std::vector<std::string> markers;
  for (const dxf::Tag& tag : entity.tags()) {
    // Group 1001 starts the extended data, which belongs to applications and holds no subclasses.
    if (tag.code == 1001)
      break;
    if (tag.code == 100 && tag.value != kAcDbEntity &&
        std::find(markers.begin(), markers.end(), tag.value) == markers.end()) {
      markers.push_back(tag.value);
    }
  }
  for (const std::string& marker : markers) {
    for (int code = 10; code <= 17; ++code)
      move_points(entity, marker, code, placement);
  }
}

// The scale factor of lengths under a uniform placement.
double length_factor(const Placement& placement) {
  // A uniform scale lets x stand for the other axes. The sign is dropped because lengths stay
  // positive: a scale of -2 doubles a radius.
  return std::fabs(placement.scale.x);
}

// A hatch's boundary paths, through their decoded view.
void move_hatch_paths(std::vector<dxf::Tag>& tags, const HatchBoundary& boundary,
                      const Placement& placement) {
  double degrees = radians_to_degrees(placement.rotation);
  // The decoded view records the tag index each value came from; a value that had no tag in the
  // file has no index and is left out.
  auto set_real = [&](const HatchValue& v, double value) {
    if (v.at != DbObject::kNotFound)
      tags[v.at].value = dxf::format_real(value);
  };
  auto move_point = [&](const HatchPoint& p) {
    if (!p.is_whole())
      return;
    // Paths are flat, so z goes in as 0 and the resulting z is not used. The hatch's height is
    // moved through its elevation point in move_hatch_groups.
    Point3d q = placement.apply(Point3d{p.value.x, p.value.y, 0});
    tags[p.x_at].value = dxf::format_real(q.x);
    tags[p.y_at].value = dxf::format_real(q.y);
  };
  auto move_vector = [&](const HatchPoint& p) {
    if (!p.is_whole())
      return;
    Vector3d w = placement.apply(Vector3d{p.value.x, p.value.y, 0});
    tags[p.x_at].value = dxf::format_real(w.x);
    tags[p.y_at].value = dxf::format_real(w.y);
  };
  // A path's vertices and its edges are both walked; whichever list is empty adds nothing.
  for (const HatchPath& path : boundary.paths) {
    for (const HatchPath::Vertex& vertex : path.vertices)
      move_point(vertex.point);
    for (const HatchEdge& edge : path.edges) {
      switch (edge.kind) {
        case HatchEdge::kLine:
          move_point(edge.start);
          move_point(edge.end);
          break;
        case HatchEdge::kCircularArc:
          move_point(edge.start);
          // The new value comes from the decoded number and not from the tag, so it does not
          // depend on what has already been rewritten.
          set_real(edge.radius, edge.radius.value * length_factor(placement));
          set_real(edge.start_angle, edge.start_angle.value + degrees);
          set_real(edge.end_angle, edge.end_angle.value + degrees);
          break;
        case HatchEdge::kEllipticArc:
          // The parameters are measured from the major axis, which turns with the arc.
          move_point(edge.start);
          // For an elliptic arc this is the end of the major axis relative to the centre, so it is
          // turned and scaled but not shifted.
          move_vector(edge.end);
          set_real(edge.start_angle, edge.start_angle.value);
          set_real(edge.end_angle, edge.end_angle.value);
          break;
        case HatchEdge::kSpline:
          // Moving the control points moves the whole curve, so the other spline data of the edge
          // can stay.
          for (const HatchPoint& control : edge.controls)
            move_point(control);
          break;
        default:
          break;
      }
    }
  }
}

// The hatch's own groups around its paths: the elevation point (only its z moves), the
// pattern's angle (52) and scale (41), the pattern lines after 78 (53 angle, 43/44 base,
// 45/46 offset, 49 dashes) and the seed points (10/20).
void move_hatch_groups(std::vector<dxf::Tag>& tags, size_t begin, size_t end, bool* first_point,
                       bool* in_pattern, const Placement& placement) {
  double factor = length_factor(placement);
  double degrees = radians_to_degrees(placement.rotation);
  auto real_at = [&](size_t i) { return dxf::parse_real(tags[i].value).value_or(0); };
  for (size_t i = begin; i < end; ++i) {
    int code = tags[i].code;
    // The flag lives with the caller, so a 78 met in one stretch of tags still holds in the next.
    // It changes how later codes are read: 41 is the pattern scale before it, while 43, 45, 49 and
    // 53 count only after it.
    if (code == 78) {
      *in_pattern = true;
    } else if (code == 52) {
      tags[i].value = dxf::format_real(real_at(i) + degrees);
    } else if (code == 41 && !*in_pattern) {
      tags[i].value = dxf::format_real(real_at(i) * factor);
    } else if (*in_pattern && code == 53) {
      tags[i].value = dxf::format_real(real_at(i) + degrees);
    } else if (*in_pattern && (code == 43 || code == 45) && i + 1 < end) {
      // The two halves of the pair are taken by position: 43 with the tag after it, 45 likewise.
      Point3d p{real_at(i), real_at(i + 1), 0};
      // The base is a place and takes the full placement. The offset is the step from one pattern
      // line to the next, so it is turned and scaled without the shift.
      if (code == 43) {
        Point3d q = placement.apply(p);
        tags[i].value = dxf::format_real(q.x);
        tags[i + 1].value = dxf::format_real(q.y);
      } else {
        Vector3d w = placement.apply(Vector3d{p.x, p.y, 0});
        tags[i].value = dxf::format_real(w.x);
        tags[i + 1].value = dxf::format_real(w.y);
      }
      // The second half has been written already, so the loop passes over it.
      ++i;
    } else if (*in_pattern && code == 49) {
      tags[i].value = dxf::format_real(real_at(i) * factor);
    } else if (code == 10 && i + 1 < end && tags[i + 1].code == 20) {
      bool with_z = i + 2 < end && tags[i + 2].code == 30;
      // Only a first point that carries a z is taken as the elevation. Seed points have just 10
      // and 20, so they fall through to the full move below.
      if (*first_point && with_z) {
        *first_point = false;  // the elevation point: only its z moves
        // With an elevation of 5, a base z of 0, a position z of 2 and a z scale of 1, the new
        // elevation is 7.
        tags[i + 2].value = dxf::format_real(placement.apply(Point3d{0, 0, real_at(i + 2)}).z);
        i += 2;
        continue;
      }
      Point3d q = placement.apply(Point3d{real_at(i), real_at(i + 1), 0});
      tags[i].value = dxf::format_real(q.x);
      tags[i + 1].value = dxf::format_real(q.y);
      ++i;
    }
  }
}

Result<void> transform_block_reference(BlockReference& ref, std::string_view marker,
                                       const Placement& placement) {
  // The marker is a parameter so that a plain insert and a multiple insert, which keep these
  // groups in different subclasses, can share the steps. The old factors are read before any of
  // them is overwritten.
  Scale3d s = ref.scale_factors();
  move_points(ref, marker, 10, placement);
  // Signs are kept here, unlike in length_factor: an insert mirrored by an x factor of -1 and
  // placed at scale 2 gets -2 and stays mirrored.
  ref.set_real(marker, 41, s.x * placement.scale.x);
  ref.set_real(marker, 42, s.y * placement.scale.y);
  ref.set_real(marker, 43, s.z * placement.scale.z);
  turn_degrees(ref, marker, 50, placement.rotation);
  return Success{};
}

}  // namespace

// The order is fixed: take off the base, scale, turn about z, then add the position, so the base
// itself lands on the position. With base (1, 0), scale 2, a turn of 90 degrees and position (10,
// 0), the point (3, 0) becomes 4 along x, is turned to (0, 4) and ends at (10, 4).
Point3d Placement::apply(const Point3d& p) const {
  double x = (p.x - base.x) * scale.x;
  double y = (p.y - base.y) * scale.y;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  return {position.x + x * c - y * s, position.y + x * s + y * c,
          position.z + (p.z - base.z) * scale.z};
}

// A vector is a difference of two points, in which base and position cancel out, so only scale and
// turn remain. With a scale of 2 and a turn of 90 degrees, (3, 0) becomes (0, 6).
Vector3d Placement::apply(const Vector3d& v) const {
  double x = v.x * scale.x;
  double y = v.y * scale.y;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  return {x * c - y * s, x * s + y * c, v.z * scale.z};
}

// Kinds without their own version end here: the caller gets an error and no tag is changed.
Result<void> Entity::transform_by(const Placement&) {
  return Error{kStatusWrongObjectType, "moving a " + dxf_name() + " is not done yet"};
}

// The two ends determine the line, so it can take different scales in x and y.
Result<void> Line::transform_by(const Placement& placement) {
  move_points(*this, kMarker, 10, placement);
  move_points(*this, kMarker, 11, placement);
  return Success{};
}

// Different scales in x and y would make an ellipse, which a centre and one radius cannot express.
Result<void> Circle::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  scale_real(*this, kMarker, 40, length_factor(placement));
  return Success{};
}

Result<void> Arc::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  // An arc keeps its centre and radius in the circle's subclass and its angles in its own, so each
  // call must name the right marker.
  move_points(*this, Circle::kMarker, 10, placement);
  scale_real(*this, Circle::kMarker, 40, length_factor(placement));
  // Both angles take the same turn, which keeps the sweep: 0 to 90 turned by 45 becomes 45 to 135.
  turn_degrees(*this, kMarker, 50, placement.rotation);
  turn_degrees(*this, kMarker, 51, placement.rotation);
  return Success{};
}

Result<void> Text::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  // Group 11 is the alignment point. When the text has none, move_points finds nothing and adds
  // nothing.
  move_points(*this, kMarker, 11, placement);
  scale_real(*this, kMarker, 40, length_factor(placement));
  turn_degrees(*this, kMarker, 50, placement.rotation);
  return Success{};
}

Result<void> MText::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  // The angle is read before the direction vector (11, 21, 31) is removed. From then on group 50
  // alone gives the direction, so the two cannot disagree.
  double turned = rotation();
  move_points(*this, kMarker, 10, placement);
  scale_real(*this, kMarker, 40, length_factor(placement));
  // The column width grows with the text height, so that the lines keep breaking at the same
  // places.
  scale_real(*this, kMarker, 41, length_factor(placement));
  remove_code(kMarker, 11);
  remove_code(kMarker, 21);
  remove_code(kMarker, 31);
  set_real(kMarker, 50, radians_to_degrees(turned + placement.rotation));
  return Success{};
}

Result<void> Polyline::transform_by(const Placement& placement) {
  // Straight segments of no width stay straight under any scale; arcs and widths do not.
  if (!placement.is_uniform() && (has_bulges() || has_width()))
    return cannot_scale(*this);
  // Vertices are 2D (10/20 only); the elevation moves with z.
  std::vector<dxf::Tag>& tags = mutable_tags();
  for (const DbObject::Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i + 1 < span.end; ++i) {
      if (tags[i].code == 10 && tags[i + 1].code == 20) {
        Point3d q = placement.apply(Point3d{dxf::parse_real(tags[i].value).value_or(0),
                                            dxf::parse_real(tags[i + 1].value).value_or(0), 0});
        tags[i].value = dxf::format_real(q.x);
        tags[i + 1].value = dxf::format_real(q.y);
      } else if (tags[i].code == 40 || tags[i].code == 41 || tags[i].code == 43) {
        tags[i].value = dxf::format_real(dxf::parse_real(tags[i].value).value_or(0) *
                                         std::fabs(placement.scale.x));
      }
    }
  }
  // When the position and base have the same z and the z scale is 1, every height maps to itself,
  // so group 38 is left alone and not added needlessly. Otherwise an elevation of 3 with base z 0,
  // position z 10 and z scale 2 becomes 16.
  if (placement.position.z != placement.base.z || placement.scale.z != 1)
    set_real(kMarker, 38, placement.apply(Point3d{0, 0, elevation()}).z);
  return Success{};
}

Result<void> BlockReference::transform_by(const Placement& placement) {
  return transform_block_reference(*this, kMarker, placement);
}

// The same steps as for a plain insert, applied to the subclass that holds a multiple insert's
// data.
Result<void> MInsertBlock::transform_by(const Placement& placement) {
  return transform_block_reference(*this, kOwnMarker, placement);
}

Result<void> PointEntity::transform_by(const Placement& placement) {
  move_points(*this, kMarker, 10, placement);
  return Success{};
}

Result<void> Solid::transform_by(const Placement& placement) {
  // The four corners are separate groups, 10 to 13, each with its own y and z. They are moved one
  // by one, so any scale can be applied.
  for (int code = 10; code <= 13; ++code)
    move_points(*this, kMarker, code, placement);
  return Success{};
}

Result<void> Face::transform_by(const Placement& placement) {
  for (int code = 10; code <= 13; ++code)
    move_points(*this, kMarker, code, placement);
  return Success{};
}

Result<void> Leader::transform_by(const Placement& placement) {
  // The leader's vertices all repeat group 10, and one call moves every one of them.
  move_points(*this, kMarker, 10, placement);
  // Group 211 is a direction and is brought back to unit length; 212 and 213 are offsets, whose
  // length has to grow with the scale.
  for (int code : {211, 212, 213})
    move_vectors(*this, kMarker, code, placement, code == 211);
  scale_real(*this, kMarker, 40, length_factor(placement));
  scale_real(*this, kMarker, 41, length_factor(placement));
  return Success{};
}

Result<void> Ellipse::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  // The major axis is stored relative to the centre and its length is the size of the ellipse, so
  // it is not normalized: (5, 0) scaled by 2 and turned by 90 degrees becomes (0, 10). The axis
  // ratio and the parameters do not change under a uniform scale.
  move_vectors(*this, kMarker, 11, placement, false);
  return Success{};
}

Result<void> Spline::transform_by(const Placement& placement) {
  // Control and fit points carry the curve through any affine change.
  move_points(*this, kMarker, 10, placement);
  move_points(*this, kMarker, 11, placement);
  // Groups 12 and 13 are the start and end tangents, which give directions only, so they are kept
  // at unit length.
  move_vectors(*this, kMarker, 12, placement, true);
  move_vectors(*this, kMarker, 13, placement, true);
  return Success{};
}

Result<void> Xline::transform_by(const Placement& placement) {
  move_points(*this, kMarker, 10, placement);
  // The line has no end, so its direction carries no length and stays a unit vector.
  move_vectors(*this, kMarker, 11, placement, true);
  return Success{};
}

Result<void> Ray::transform_by(const Placement& placement) {
  move_points(*this, kMarker, 10, placement);
  move_vectors(*this, kMarker, 11, placement, true);
  return Success{};
}

// The vertices are sub-entities (transformed one by one); the head's point holds the
// elevation.
Result<void> Polyline2d::transform_by(const Placement& placement) {
  move_points_of_data_subclasses(*this, placement);
  return Success{};
}

Result<void> Polyline3d::transform_by(const Placement& placement) {
  move_points_of_data_subclasses(*this, placement);
  return Success{};
}

Result<void> PolylineMesh::transform_by(const Placement& placement) {
  move_points_of_data_subclasses(*this, placement);
  return Success{};
}

Result<void> Vertex::transform_by(const Placement& placement) {
  // A vertex is transformed apart from its polyline, so it looks for a bulge itself. A 42 of 0 is
  // a straight segment and does not count.
  bool bulged = false;
  for (const dxf::Tag& tag : tags())
    bulged = bulged || (tag.code == 42 && dxf::parse_real(tag.value).value_or(0) != 0);
  if (bulged && !placement.is_uniform())
    return cannot_scale(*this);
  move_points_of_data_subclasses(*this, placement);
  // After the points come the start and end widths, as lengths, and the curve-fit tangent, as an
  // angle in degrees.
  for (dxf::Tag& tag : mutable_tags()) {
    if (tag.code == 40 || tag.code == 41)
      tag.value =
          dxf::format_real(dxf::parse_real(tag.value).value_or(0) * std::fabs(placement.scale.x));
    else if (tag.code == 50)
      tag.value = dxf::format_real(dxf::parse_real(tag.value).value_or(0) +
                                   radians_to_degrees(placement.rotation));
  }
  return Success{};
}

Result<void> Dimension::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  // The kinds of dimension keep their definition points in different subclasses, so all of them
  // are walked and not just the common one.
  move_points_of_data_subclasses(*this, placement);
  scale_real(*this, kMarker, 42, length_factor(placement));
  // The test matters because turn_degrees would otherwise write a text rotation where the
  // dimension has none.
  if (find(kMarker, 53))
    turn_degrees(*this, kMarker, 53, placement.rotation);
  // Only this subclass keeps the angle of the dimension line in group 50.
  if (has_subclass("AcDbRotatedDimension"))
    turn_degrees(*this, "AcDbRotatedDimension", 50, placement.rotation);
  // Moves are kept in the order they were made, because placements do not commute: a turn followed
  // by a shift ends elsewhere than the shift followed by the turn.
  picture_moves_.push_back(placement);
  // A copy not yet in a drawing has no picture to hand: it is placed when appended.
  if (Database* db = database())
    return place_dimension_picture(*db, *this);
  return Success{};
}

Result<void> Hatch::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  // The boundary is decoded before anything is rewritten. It holds tag indices, which stay valid
  // because the steps below change values in place and never add or remove a tag.
  HatchBoundary boundary = decode_hatch_boundary(*this);
  std::vector<dxf::Tag>& tags = mutable_tags();
  move_hatch_paths(tags, boundary, placement);
  std::vector<DbObject::Span> spans = subclass_spans(kMarker);
  for (size_t k = 0; k < spans.size(); ++k) {
    bool first_point = true;  // the elevation point comes first
    bool in_pattern = false;  // after 78 (pattern line count)
    // The groups before and after the paths are walked separately. Inside the paths the same codes
    // belong to edges, which move_hatch_paths has already moved, so walking them again would move
    // them twice. The two flags carry over from the first stretch to the second.
    if (k == 0 && boundary.has_paths) {
      move_hatch_groups(tags, spans[0].begin, boundary.paths_begin, &first_point, &in_pattern,
                        placement);
      move_hatch_groups(tags, boundary.paths_end, spans[0].end, &first_point, &in_pattern,
                        placement);
    } else {
      move_hatch_groups(tags, spans[k].begin, spans[k].end, &first_point, &in_pattern, placement);
    }
  }
  return Success{};
}

Result<void> Mline::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  move_points(*this, kMarker, 11, placement);
  // Groups 12 and 13 are the segment and miter directions at each vertex, so they stay unit
  // vectors.
  move_vectors(*this, kMarker, 12, placement, true);
  move_vectors(*this, kMarker, 13, placement, true);
  scale_real(*this, kMarker, 40, length_factor(placement));
  // The element and fill distances repeat at every vertex, so all tags are walked here instead of
  // calling scale_real, which looks up a single one.
  for (dxf::Tag& tag : mutable_tags()) {
    if (tag.code == 41 || tag.code == 42)
      tag.value =
          dxf::format_real(dxf::parse_real(tag.value).value_or(0) * std::fabs(placement.scale.x));
  }
  return Success{};
}

Result<void> Viewport::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  // The frame's width and height on the sheet follow the scale. The groups of the view shown
  // inside it are not touched.
  scale_real(*this, kMarker, 40, length_factor(placement));
  scale_real(*this, kMarker, 41, length_factor(placement));
  return Success{};
}

Result<void> FeatureControlFrame::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  // The frame's turn is held as a direction vector and not as an angle, so there is no call to
  // turn_degrees.
  move_vectors(*this, kMarker, 11, placement, true);
  return Success{};
}

Result<void> Shape::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  // The size is a length and takes the scale; the relative x scale is a ratio and is left alone.
  scale_real(*this, kMarker, 40, length_factor(placement));
  turn_degrees(*this, kMarker, 50, placement.rotation);
  return Success{};
}

Result<void> Ole2Frame::transform_by(const Placement& placement) {
  move_points(*this, kMarker, 10, placement);
  move_points(*this, kMarker, 11, placement);
  return Success{};
}

// The clip boundary is in the underlay's own units: the scale and turn carry it along.
Result<void> UnderlayReference::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  move_points(*this, kMarker, 10, placement);
  for (int code : {41, 42, 43})
    scale_real(*this, kMarker, code, length_factor(placement));
  turn_degrees(*this, kMarker, 50, placement.rotation);
  return Success{};
}

Result<void> Helix::transform_by(const Placement& placement) {
  if (!placement.is_uniform())
    return cannot_scale(*this);
  // A helix stores its curve twice, as a spline and as axis, start point, radius and turn height.
  // Both are moved alike, or the drawn curve and the helix's own data would part.
  move_points(*this, Spline::kMarker, 10, placement);
  move_points(*this, Spline::kMarker, 11, placement);
  move_vectors(*this, Spline::kMarker, 12, placement, true);
  move_vectors(*this, Spline::kMarker, 13, placement, true);
  move_points(*this, kMarker, 10, placement);
  move_points(*this, kMarker, 11, placement);
  move_vectors(*this, kMarker, 12, placement, true);
  scale_real(*this, kMarker, 40, length_factor(placement));
  // Group 42 is the height of one turn and scales as a length. The number of turns, 41, is a count
  // and stays.
  scale_real(*this, kMarker, 42, length_factor(placement));
  return Success{};
}

Result<void> SubDMesh::transform_by(const Placement& placement) {
  // Faces and edges refer to vertices by index, so moving the vertices moves the whole mesh.
  move_points(*this, kMarker, 10, placement);
  return Success{};
}

}  // namespace platform::cad

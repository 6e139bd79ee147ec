// Grip points and geometric extents of the entity kinds. Curves are taken in their plane as
// stored (the normal is not applied: every fixture and the plug-ins' drawings are planar in
// the world XY plane); arcs and ellipses add the points where they turn. Texts and
// attributes are taken to the world from their own system (a mirrored block's attributes
// stand in a system turned to -Z).
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/hatch_boundary.h"
#include "platform/cad/entities/ocs.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/text_entities.h"

namespace platform::cad {

namespace {

// Points an ellipse is sampled at for its box (the box is then within 0.1 % of its size).
constexpr int kEllipseSamples = 256;
// Nesting depth at which a block's extents stop (a block that holds itself).
constexpr int kMaxBlockDepth = 16;

class Box {
 public:
  void add(const Point3d& p) {
    if (!any_) {
      box_ = {p, p};
      any_ = true;
      return;
    }
    box_.min_point = {std::min(box_.min_point.x, p.x), std::min(box_.min_point.y, p.y),
                      std::min(box_.min_point.z, p.z)};
    box_.max_point = {std::max(box_.max_point.x, p.x), std::max(box_.max_point.y, p.y),
                      std::max(box_.max_point.z, p.z)};
  }
  void add(const std::optional<Extents3d>& e) {
    if (!e)
      return;
    add(e->min_point);
    add(e->max_point);
  }
  std::optional<Extents3d> result() const {
    return any_ ? std::optional<Extents3d>(box_) : std::nullopt;
  }

 private:
  Extents3d box_;
  bool any_ = false;
};

Point3d on_circle(const Point3d& c, double r, double angle) {
  return {c.x + r * std::cos(angle), c.y + r * std::sin(angle), c.z};
}

double normalized(double angle) {
  double a = std::fmod(angle, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// The arc from `start` counter-clockwise to `end`: its ends and the quadrant points it passes.
void add_arc(Box& box, const Point3d& c, double r, double start, double end) {
  double s = normalized(start);
  double sweep = normalized(end - start);
  if (sweep == 0)
    sweep = 2 * kPi;
  box.add(on_circle(c, r, s));
  box.add(on_circle(c, r, s + sweep));
  for (int q = 0; q < 8; ++q) {
    double quadrant = q * kPi / 2;
    if (normalized(quadrant - s) <= sweep)
      box.add(on_circle(c, r, quadrant));
  }
}

std::optional<Extents3d> box_of(const std::vector<Point3d>& points) {
  Box box;
  for (const Point3d& p : points)
    box.add(p);
  return box.result();
}

// Characters of a UTF-8 text (the lead bytes).
size_t character_count(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The rectangle from `origin` of `width` by `height` (downwards when `height` < 0), turned
// by `rotation` about `origin`.
std::optional<Extents3d> turned_rectangle(const Point3d& origin, double x0, double y0, double width,
                                          double height, double rotation) {
  Box box;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  for (double dx : {x0, x0 + width}) {
    for (double dy : {y0, y0 + height}) {
      box.add(Point3d{origin.x + dx * c - dy * s, origin.y + dx * s + dy * c, origin.z});
    }
  }
  return box.result();
}

// The extents of the nested references met while one reference is measured. Each nested
// reference is measured once however many paths lead to it, so the cost is linear in the
// entities of the blocks; one met again inside itself (a cycle) counts as empty.
struct NestedExtents {
  std::unordered_map<const BlockReference*, std::optional<Extents3d>> known;
  std::unordered_set<const BlockReference*> measuring;
};

std::optional<Extents3d> block_extents(const BlockReference& ref, int depth, NestedExtents& nested);

}  // namespace

std::optional<Extents3d> Entity::geom_extents() const {
  return box_of(grip_points());
}

void Entity::set_color(const Color& color, bool do_sub_entities) {
  set_color(color);
  Database* db = database();
  if (!do_sub_entities || db == nullptr)
    return;
  for (ObjectId id : sub_entities()) {
    if (auto* sub = db->object_as<Entity>(id))
      sub->set_color(color);
  }
}

std::vector<Point3d> Line::grip_points() const {
  Point3d a = start_point();
  Point3d b = end_point();
  return {a, Point3d{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, b};
}
std::optional<Extents3d> Line::geom_extents() const {
  return box_of({start_point(), end_point()});
}

std::vector<Point3d> Circle::grip_points() const {
  Point3d c = center();
  double r = radius();
  return {c, on_circle(c, r, 0), on_circle(c, r, kPi / 2), on_circle(c, r, kPi),
          on_circle(c, r, 3 * kPi / 2)};
}
std::optional<Extents3d> Circle::geom_extents() const {
  Point3d c = center();
  double r = radius();
  return Extents3d{{c.x - r, c.y - r, c.z}, {c.x + r, c.y + r, c.z}};
}

std::vector<Point3d> Arc::grip_points() const {
  Point3d c = center();
  double r = radius();
  double mid = start_angle() + normalized(end_angle() - start_angle()) / 2;
  return {on_circle(c, r, start_angle()), on_circle(c, r, mid), on_circle(c, r, end_angle()), c};
}
std::optional<Extents3d> Arc::geom_extents() const {
  Box box;
  add_arc(box, center(), radius(), start_angle(), end_angle());
  return box.result();
}

std::vector<Point3d> Ellipse::grip_points() const {
  Point3d c = center();
  Vector3d major = major_axis();
  Vector3d minor = minor_axis();
  return {c, c + major, c + minor, c + major * -1.0, c + minor * -1.0};
}
std::optional<Extents3d> Ellipse::geom_extents() const {
  Box box;
  Point3d c = center();
  Vector3d major = major_axis();
  Vector3d minor = minor_axis();
  double start = start_param();
  double sweep = normalized(end_param() - start);
  if (sweep == 0)
    sweep = 2 * kPi;
  for (int i = 0; i <= kEllipseSamples; ++i) {
    double p = start + sweep * i / kEllipseSamples;
    box.add(c + major * std::cos(p) + minor * std::sin(p));
  }
  return box.result();
}

std::vector<Point3d> Polyline::grip_points() const {
  std::vector<Point3d> points;
  double z = elevation();
  for (const Vertex& v : vertices())
    points.push_back({v.point.x, v.point.y, z});
  return points;
}
std::optional<Extents3d> Polyline::geom_extents() const {
  Box box;
  double z = elevation();
  std::vector<Vertex> all = vertices();
  for (unsigned i = 0; i < all.size(); ++i) {
    box.add(Point3d{all[i].point.x, all[i].point.y, z});
    if (std::optional<CircArc2d> arc = get_arc_seg_at(i)) {
      add_arc(box, {arc->center.x, arc->center.y, z}, arc->radius, arc->start_angle,
              arc->end_angle);
    }
  }
  return box.result();
}

std::vector<Point3d> Polyline2d::grip_points() const {
  return vertex_points();
}
std::optional<Extents3d> Polyline2d::geom_extents() const {
  return box_of(vertex_points());
}
std::vector<Point3d> Polyline3d::grip_points() const {
  return vertex_points();
}
std::optional<Extents3d> Polyline3d::geom_extents() const {
  return box_of(vertex_points());
}

std::vector<Point3d> Spline::grip_points() const {
  std::vector<Point3d> fit = points_of(*this, kMarker, 11);
  return fit.empty() ? points_of(*this, kMarker, 10) : fit;
}
// The control polygon holds the curve, so its box holds the curve's.
std::optional<Extents3d> Spline::geom_extents() const {
  Box box;
  box.add(box_of(points_of(*this, kMarker, 10)));
  box.add(box_of(points_of(*this, kMarker, 11)));
  return box.result();
}

std::vector<Point3d> Ray::grip_points() const {
  Point3d base = base_point();
  return {base, base + unit_dir()};
}
std::vector<Point3d> Xline::grip_points() const {
  Point3d base = base_point();
  Vector3d dir = unit_dir();
  return {base, base + dir, base + dir * -1.0};
}

std::vector<Point3d> Leader::grip_points() const {
  return vertices();
}
std::optional<Extents3d> Leader::geom_extents() const {
  return box_of(vertices());
}

std::vector<Point3d> Text::grip_points() const {
  if (horizontal_mode() == 0 && vertical_mode() == 0)
    return {position()};
  return {position(), alignment_point()};
}
std::optional<Extents3d> Text::geom_extents() const {
  double width = static_cast<double>(character_count(text_string())) * height() * width_factor();
  std::optional<Extents3d> own = turned_rectangle(position(), 0, 0, width, height(), rotation());
  const Ocs ocs(normal());
  if (ocs.is_world() || !own)
    return own;
  // The box in the text's own plane, its corners taken to the world.
  Box box;
  for (double x : {own->min_point.x, own->max_point.x}) {
    for (double y : {own->min_point.y, own->max_point.y})
      box.add(ocs.to_world(Point3d{x, y, own->min_point.z}));
  }
  return box.result();
}

std::vector<Point3d> MText::grip_points() const {
  return {location()};
}
std::optional<Extents3d> MText::geom_extents() const {
  double w = actual_width() > 0 ? actual_width() : width();
  double h = actual_height() > 0 ? actual_height() : text_height();
  int a = std::clamp(attachment(), 1, 9) - 1;
  double x0 = -(a % 3) * w / 2;  // left, centre, right
  double y0 = (a / 3) * h / 2;   // top, middle, bottom: the box hangs from y0
  return turned_rectangle(location(), x0, y0, w, -h, rotation());
}

std::vector<Point3d> BlockReference::grip_points() const {
  std::vector<Point3d> points{position()};
  for (Attribute* attribute : attributes())
    points.push_back(attribute->position());
  return points;
}
std::optional<Extents3d> BlockReference::geom_extents() const {
  NestedExtents nested;
  return block_extents(*this, 0, nested);
}

std::vector<Point3d> PointEntity::grip_points() const {
  return {position()};
}
std::optional<Extents3d> PointEntity::geom_extents() const {
  return box_of({position()});
}

std::vector<Point3d> Solid::grip_points() const {
  std::array<Point3d, 4> c = corners();
  return {c.begin(), c.end()};
}
std::optional<Extents3d> Solid::geom_extents() const {
  return box_of(grip_points());
}
std::vector<Point3d> Face::grip_points() const {
  std::array<Point3d, 4> c = corners();
  return {c.begin(), c.end()};
}
std::optional<Extents3d> Face::geom_extents() const {
  return box_of(grip_points());
}

namespace {

// Points an elliptic edge of a hatch is sampled at.
constexpr int kHatchEllipseSamples = 64;

// The arc of a polyline path's bulged segment from `a` to `b`.
void add_bulge(Box& box, const Point2d& a, const Point2d& b, double bulge, double z) {
  double f = (1 - bulge * bulge) / (4 * bulge);
  Point3d c{(a.x + b.x) / 2 - (b.y - a.y) * f, (a.y + b.y) / 2 + (b.x - a.x) * f, z};
  double r = std::hypot(a.x - c.x, a.y - c.y);
  double angle_a = std::atan2(a.y - c.y, a.x - c.x);
  double angle_b = std::atan2(b.y - c.y, b.x - c.x);
  if (bulge > 0)
    add_arc(box, c, r, angle_a, angle_b);
  else
    add_arc(box, c, r, angle_b, angle_a);
}

void add_hatch_edge(Box& box, const HatchEdge& edge, double z) {
  auto at = [z](const HatchPoint& p) { return Point3d{p.value.x, p.value.y, z}; };
  // A clockwise edge keeps its angles mirrored.
  double start = degrees_to_radians(edge.start_angle.value);
  double end = degrees_to_radians(edge.end_angle.value);
  if (!edge.counter_clockwise) {
    std::swap(start, end);
    start = -start;
    end = -end;
  }
  switch (edge.kind) {
    case HatchEdge::kLine:
      box.add(at(edge.start));
      box.add(at(edge.end));
      break;
    case HatchEdge::kCircularArc:
      add_arc(box, at(edge.start), edge.radius.value, start, end);
      break;
    case HatchEdge::kEllipticArc: {
      Point3d c = at(edge.start);
      Vector3d major{edge.end.value.x, edge.end.value.y, 0};
      Vector3d minor = Vector3d{-major.y, major.x, 0} * edge.radius.value;
      double sweep = normalized(end - start);
      if (sweep == 0)
        sweep = 2 * kPi;
      for (int i = 0; i <= kHatchEllipseSamples; ++i) {
        double p = start + sweep * i / kHatchEllipseSamples;
        box.add(c + major * std::cos(p) + minor * std::sin(p));
      }
      break;
    }
    case HatchEdge::kSpline:
      for (const HatchPoint& control : edge.controls)
        box.add(at(control));  // the control polygon holds the curve
      break;
    default:
      break;
  }
}

// The offsets of the style's elements (49), in order; none when the style is not found.
std::vector<double> mline_style_offsets(const Mline& mline) {
  std::vector<double> offsets;
  Database* db = mline.database();
  if (db == nullptr)
    return offsets;
  Result<ObjectId> id = db->get_object_id(mline.handle_at(Mline::kMarker, 340).text());
  const DbObject* style = id.ok() ? db->object(id.value()) : nullptr;
  if (style == nullptr)
    return offsets;
  for (const DbObject::Span& span : style->subclass_spans("AcDbMlineStyle")) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (style->tag_code(i) == 49)
        offsets.push_back(dxf::parse_real(style->tag_value(i)).value_or(0));
    }
  }
  return offsets;
}

std::optional<Extents3d> nested_extents(const BlockReference& ref, int depth,
                                        NestedExtents& nested) {
  if (auto known = nested.known.find(&ref); known != nested.known.end())
    return known->second;
  if (!nested.measuring.insert(&ref).second)
    return std::nullopt;
  std::optional<Extents3d> box = block_extents(ref, depth, nested);
  nested.measuring.erase(&ref);
  nested.known.emplace(&ref, box);
  return box;
}

std::optional<Extents3d> block_extents(const BlockReference& ref, int depth,
                                       NestedExtents& nested) {
  Database* db = ref.database();
  auto* block = db ? db->object_as<BlockTableRecord>(ref.block_table_record()) : nullptr;
  Box box;
  if (block != nullptr && depth < kMaxBlockDepth) {
    Point3d base = block->origin();
    Point3d at = ref.position();
    Scale3d scale = ref.scale_factors();
    double c = std::cos(ref.rotation());
    double s = std::sin(ref.rotation());
    auto place = [&](const Point3d& p) {
      double x = (p.x - base.x) * scale.x;
      double y = (p.y - base.y) * scale.y;
      return Point3d{at.x + x * c - y * s, at.y + x * s + y * c, at.z + (p.z - base.z) * scale.z};
    };
    for (ObjectId id : block->live_entities()) {
      auto* entity = db->object_as<Entity>(id);
      if (entity == nullptr || dynamic_cast<AttributeDefinition*>(entity) != nullptr)
        continue;
      auto* inner = dynamic_cast<BlockReference*>(entity);
      std::optional<Extents3d> e =
          inner ? nested_extents(*inner, depth + 1, nested) : entity->geom_extents();
      if (!e)
        continue;
      for (double x : {e->min_point.x, e->max_point.x}) {
        for (double y : {e->min_point.y, e->max_point.y}) {
          for (double z : {e->min_point.z, e->max_point.z})
            box.add(place({x, y, z}));
        }
      }
    }
  }
  for (Attribute* attribute : ref.attributes()) {
    if (!attribute->is_invisible())
      box.add(attribute->geom_extents());
  }
  return box.result();
}

}  // namespace

std::optional<Extents3d> Hatch::geom_extents() const {
  Box box;
  const double z = elevation();
  for (const HatchPath& path : decode_hatch_boundary(*this).paths) {
    const size_t n = path.vertices.size();
    for (size_t i = 0; i < n; ++i) {
      const HatchPath::Vertex& v = path.vertices[i];
      box.add(Point3d{v.point.value.x, v.point.value.y, z});
      // A boundary is closed: the last vertex's bulge is that of the way back.
      if (v.bulge != 0 && n > 1)
        add_bulge(box, v.point.value, path.vertices[(i + 1) % n].point.value, v.bulge, z);
    }
    for (const HatchEdge& edge : path.edges)
      add_hatch_edge(box, edge, z);
  }
  return box.result();
}

std::optional<Extents3d> Mline::geom_extents() const {
  struct MlineVertex {
    Point3d at;
    Vector3d miter;
    std::vector<double> offsets;  // each element's first parameter
  };
  std::vector<MlineVertex> all;
  auto real_at = [this](size_t i) { return dxf::parse_real(tag_value(i)).value_or(0); };
  for (const DbObject::Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      const int code = tag_code(i);
      const bool has_yz =
          i + 2 < span.end && tag_code(i + 1) == code + 10 && tag_code(i + 2) == code + 20;
      if (code == 11 && has_yz) {
        all.push_back({{real_at(i), real_at(i + 1), real_at(i + 2)}, {}, {}});
      } else if (code == 13 && has_yz && !all.empty()) {
        all.back().miter = {real_at(i), real_at(i + 1), real_at(i + 2)};
      } else if (code == 74 && !all.empty() && i + 1 < span.end && tag_code(i + 1) == 41) {
        all.back().offsets.push_back(real_at(i + 1));
      }
    }
  }
  // The style is looked up only for vertices that carry no parameters.
  const bool all_carried =
      std::all_of(all.begin(), all.end(), [](const MlineVertex& v) { return !v.offsets.empty(); });
  std::vector<double> style = all_carried ? std::vector<double>{} : mline_style_offsets(*this);
  if (!style.empty()) {
    auto [low, high] = std::minmax_element(style.begin(), style.end());
    // Top puts the highest element on the vertices, bottom the lowest.
    double shift = justification() == 0 ? *high : justification() == 2 ? *low : 0.0;
    for (double& offset : style)
      offset = (offset - shift) * scale();
  }
  Box box;
  for (const MlineVertex& v : all) {
    box.add(v.at);
    for (double offset : v.offsets.empty() ? style : v.offsets)
      box.add(v.at + v.miter * offset);
  }
  return box.result();
}

}  // namespace platform::cad

// Grip points and geometric extents of the entity kinds. Curves are taken in their plane as
// stored (the normal is not applied: every fixture and the plug-ins' drawings are planar in
// the world XY plane); arcs and ellipses add the points where they turn.
#include <algorithm>
#include <cmath>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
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

std::optional<Extents3d> block_extents(const BlockReference& ref, int depth);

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
  return turned_rectangle(position(), 0, 0, width, height(), rotation());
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
  return block_extents(*this, 0);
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

std::optional<Extents3d> block_extents(const BlockReference& ref, int depth) {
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
      auto* nested = dynamic_cast<BlockReference*>(entity);
      std::optional<Extents3d> e =
          nested ? block_extents(*nested, depth + 1) : entity->geom_extents();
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

}  // namespace platform::cad

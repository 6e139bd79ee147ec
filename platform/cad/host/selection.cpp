/*
 * Finds entities by area, by filter or under a point, judging their place by one flat box that
 * box_of builds. select_entities walks the layouts in drawing order, drops what the filter rejects
 * and then has lies_as judge the box. pick_entity walks the same list but stops at the first hit.
 * pick_nested goes on from such a hit into the block of a reference, carrying the point and the
 * aperture into the block's own coordinates at each level. Z plays no part in the box tests.
 */
#include "platform/cad/host/selection.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

// box_of fills it through grow, so min never exceeds max there; "no points" is an empty optional,
// not a special box.
struct Box {
  double min_x, min_y, max_x, max_y;
};

// The first point makes a box of zero size, which later points widen.
void grow(std::optional<Box>& box, double x, double y) {
  if (!box) {
    box = Box{x, y, x, y};
    return;
  }
  box->min_x = std::min(box->min_x, x);
  box->min_y = std::min(box->min_y, y);
  box->max_x = std::max(box->max_x, x);
  box->max_y = std::max(box->max_y, y);
}

// Reads coordinates from the raw tags. A circle at (5,5) with radius 2 gives (3,3) to (7,7), and
// an arc gets the box of its full circle. A reference without extents falls through to its own
// points.
std::optional<Box> box_of(const Entity& entity) {
  std::optional<Box> box;
  // A reference covers what its block shows, not only its insertion point.
  if (const auto* reference = dynamic_cast<const BlockReference*>(&entity)) {
    if (std::optional<Extents3d> extents = reference->geom_extents()) {
      grow(box, extents->min_point.x, extents->min_point.y);
      grow(box, extents->max_point.x, extents->max_point.y);
      return box;
    }
  }
  const std::vector<dxf::Tag>& tags = entity.tags();
  const bool round = entity.dxf_name() == "CIRCLE" || entity.dxf_name() == "ARC";
  // Zero for other types, so the two grow calls below then add the same point twice without
  // effect.
  const double radius = round ? entity.real(Circle::kMarker, 40) : 0.0;
  for (size_t i = 0; i < tags.size(); ++i) {
    const int code = tags[i].code;
    if (code < 10 || code > 18)
      continue;
    std::optional<double> x = dxf::parse_real(tags[i].value);
    // X counts only when its Y follows directly, under a code 10 higher: 10 with 20, 11 with 21. A
    // lone X is skipped.
    if (!x || i + 1 >= tags.size() || tags[i + 1].code != code + 10)
      continue;
    std::optional<double> y = dxf::parse_real(tags[i + 1].value);
    if (!y)
      continue;
    grow(box, *x - radius, *y - radius);
    grow(box, *x + radius, *y + radius);
  }
  return box;
}

// Matches the whole text, one character per call. "*" tries each remaining tail, the empty one
// included: for "A*C" and "abbc" it passes over "bbc" and "bc" and succeeds at "c".
bool wildcard_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty())
    return text.empty();
  if (pattern[0] == '*') {
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (wildcard_match(pattern.substr(1), text.substr(skip)))
        return true;
    }
    return false;
  }
  if (text.empty())
    return false;
  if (pattern[0] != '?' && std::toupper(static_cast<unsigned char>(pattern[0])) !=
                               std::toupper(static_cast<unsigned char>(text[0])))
    return false;
  return wildcard_match(pattern.substr(1), text.substr(1));
}

// Tries the patterns between commas in turn: "LINE,ARC*" gives "LINE" from 0 to 4, then "ARC*"
// from 5 to 9. The <= lets a last empty piece be tried too, so an empty pattern matches an empty
// value.
bool value_matches(std::string_view patterns, std::string_view value) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(',', start);
    if (end == std::string_view::npos)
      end = patterns.size();
    std::string_view one = patterns.substr(start, end - start);
    if (text::equals_ignore_case(one, value) || wildcard_match(one, value))
      return true;
    start = end + 1;
  }
  return false;
}

// Other codes give the first tag that has them. A missing group reads as "", which "*" and an
// empty pattern match.
std::string property_of(const Entity& entity, int code) {
  switch (code) {
    case 0:
      return entity.dxf_name();
    case 8:
      return entity.layer();
    case 6:
      return entity.linetype();
    default:
      for (const dxf::Tag& tag : entity.tags()) {
        if (tag.code == code)
          return tag.value;
      }
      return "";
  }
}

// Evaluates items from `pos` until the end or a closing operator; `any` joins by OR.
bool evaluate(const Entity& entity, const Filter& filter, size_t& pos, bool any) {
  // Starts from the neutral value: an empty AND passes, an empty OR fails. `pos` is shared with
  // nested calls, so a group's call leaves it just behind the closing operator and the caller goes
  // on from there.
  bool result = !any;
  while (pos < filter.size()) {
    const FilterItem& item = filter[pos++];
    bool value = false;
    if (item.code == -4) {
      const std::string op = text::to_upper(item.value);
      // A closing operator of whichever kind ends the current group.
      if (op == "OR>" || op == "AND>" || op == "NOT>")
        return result;
      // "<NOT" joins its items by AND and turns the result round; an operator not known here is
      // skipped without touching the result.
      if (op == "<OR")
        value = evaluate(entity, filter, pos, true);
      else if (op == "<AND")
        value = evaluate(entity, filter, pos, false);
      else if (op == "<NOT")
        value = !evaluate(entity, filter, pos, false);
      else
        continue;
    } else {
      value = value_matches(item.value, property_of(entity, item.code));
    }
    // `value` is worked out even when the result is already settled, because a nested group has to
    // be read to its end for `pos` to move past it.
    result = any ? (result || value) : (result && value);
  }
  return result;
}

// Counts the edges crossed by a ray towards +x; an odd number means inside. In the square (0,0) to
// (4,4), the point (1,1) meets only the edge at x = 4. Comparing with > on both ends skips level
// edges, so the division is never by zero, and counts a shared vertex once. A point on the left
// edge is inside, one on the right edge outside.
bool point_in_polygon(double x, double y, const std::vector<Point3d>& polygon) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point3d& a = polygon[i];
    const Point3d& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// Each segment must have its ends on different sides of the other's line, told by the sign of a
// cross product. Zero counts as "not positive", so segments on one line do not cross.
bool segments_cross(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                    double dy) {
  auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double d1 = side(cx, cy, dx, dy, ax, ay);
  const double d2 = side(cx, cy, dx, dy, bx, by);
  const double d3 = side(ax, ay, bx, by, cx, cy);
  const double d4 = side(ax, ay, bx, by, dx, dy);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Testing the corners settles it for a convex polygon, which then holds everything between them
// too.
bool box_in_polygon(const Box& b, const std::vector<Point3d>& polygon) {
  return point_in_polygon(b.min_x, b.min_y, polygon) &&
         point_in_polygon(b.max_x, b.min_y, polygon) &&
         point_in_polygon(b.max_x, b.max_y, polygon) && point_in_polygon(b.min_x, b.max_y, polygon);
}

// One corner is enough for a box wholly inside the polygon, and the vertex test finds a polygon
// wholly inside the box. What remains is an outline that cuts through the box, which the edge
// tests look for.
bool box_crosses_polygon(const Box& b, const std::vector<Point3d>& polygon) {
  if (point_in_polygon(b.min_x, b.min_y, polygon))
    return true;
  for (const Point3d& p : polygon) {
    if (p.x >= b.min_x && p.x <= b.max_x && p.y >= b.min_y && p.y <= b.max_y)
      return true;
  }
  const double corners[4][2] = {
      {b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}};
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    for (int k = 0; k < 4; ++k) {
      const double* c = corners[k];
      const double* d = corners[(k + 1) % 4];
      if (segments_cross(polygon[i].x, polygon[i].y, polygon[j].x, polygon[j].y, c[0], c[1], d[0],
                         d[1]))
        return true;
    }
  }
  return false;
}

bool lies_as(const Box& b, SelectMode mode, const std::vector<Point3d>& points) {
  switch (mode) {
    case SelectMode::kAll:
      return true;
    case SelectMode::kWindow:
    case SelectMode::kCrossing: {
      if (points.size() < 2)
        return false;
      // Sorting allows the corners in either order. Edges that touch count in both modes: for the
      // range 0 to 5, a box from 2 to 6 fails as a window (6 > 5) but passes as a crossing.
      const double x0 = std::min(points[0].x, points[1].x), x1 = std::max(points[0].x, points[1].x);
      const double y0 = std::min(points[0].y, points[1].y), y1 = std::max(points[0].y, points[1].y);
      if (mode == SelectMode::kWindow)
        return b.min_x >= x0 && b.max_x <= x1 && b.min_y >= y0 && b.max_y <= y1;
      return b.max_x >= x0 && b.min_x <= x1 && b.max_y >= y0 && b.min_y <= y1;
    }
    case SelectMode::kWindowPolygon:
      return points.size() >= 3 && box_in_polygon(b, points);
    case SelectMode::kCrossingPolygon:
      return points.size() >= 3 && box_crosses_polygon(b, points);
  }
  return false;
}

// Model space first, then every paper space, each in its own order.
std::vector<ObjectId> layout_entities(const Database& database) {
  std::vector<ObjectId> out;
  std::vector<ObjectId> paper;
  // Paper entities wait in their own list, so model space comes first wherever it stands in the
  // block order.
  for (ObjectId id : database.block_order()) {
    const auto* block = database.object_as<BlockTableRecord>(id);
    if (block == nullptr || block->is_erased())
      continue;
    // Upper case lets "*Model_Space" match, and the prefix test below takes "*Paper_Space0" as
    // well. Entities of other blocks are left out; pick_nested reaches them through their
    // references.
    const std::string name = text::to_upper(block->name());
    if (name == "*MODEL_SPACE") {
      const std::vector<ObjectId> live = block->live_entities();
      out.insert(out.begin(), live.begin(), live.end());
    } else if (name.rfind("*PAPER_SPACE", 0) == 0) {
      const std::vector<ObjectId> live = block->live_entities();
      paper.insert(paper.end(), live.begin(), live.end());
    }
  }
  out.insert(out.end(), paper.begin(), paper.end());
  return out;
}

}  // namespace

// Endless lines are ruled out here only: select_entities and the picks call box_of directly and
// judge such a line by its defining points.
std::optional<Extents3d> entity_extents(const Entity& entity) {
  std::optional<Box> box = box_of(entity);
  if (!box || entity.dxf_name() == "XLINE" || entity.dxf_name() == "RAY")
    return std::nullopt;
  return Extents3d{{box->min_x, box->min_y, 0}, {box->max_x, box->max_y, 0}};
}

bool matches_filter(const Entity& entity, const Filter& filter) {
  size_t pos = 0;
  return evaluate(entity, filter, pos, false);
}

bool box_lies_as(const Extents3d& box, SelectMode mode, const std::vector<Point3d>& points) {
  return lies_as(Box{box.min_point.x, box.min_point.y, box.max_point.x, box.max_point.y}, mode,
                 points);
}

std::vector<ObjectId> select_entities(const Database& database, SelectMode mode,
                                      const std::vector<Point3d>& points, const Filter& filter) {
  std::vector<ObjectId> out;
  for (ObjectId id : layout_entities(database)) {
    const auto* entity = database.object_as<Entity>(id);
    if (entity == nullptr || entity->is_erased() || !matches_filter(*entity, filter))
      continue;
    // kAll skips the box, so entities without a point are selected too; every other mode drops
    // them.
    if (mode != SelectMode::kAll) {
      std::optional<Box> box = box_of(*entity);
      if (!box || !lies_as(*box, mode, points))
        continue;
    }
    out.push_back(id);
  }
  return out;
}

namespace {

// The first live entity among `ids` whose box, widened by `aperture`, holds `point`.
ObjectId pick_among(const Database& database, const std::vector<ObjectId>& ids,
                    const Point3d& point, double aperture) {
  // The order of `ids` decides, not the distance to the point. An entity without a box cannot be
  // hit, and a null id means no hit.
  for (ObjectId id : ids) {
    const auto* entity = database.object_as<Entity>(id);
    if (entity == nullptr || entity->is_erased())
      continue;
    std::optional<Box> box = box_of(*entity);
    if (box && point.x >= box->min_x - aperture && point.x <= box->max_x + aperture &&
        point.y >= box->min_y - aperture && point.y <= box->max_y + aperture)
      return id;
  }
  return {};
}

// The point of the reference's block that its placement takes to `world`.
Point3d into_block(const Placement& placement, const Point3d& world) {
  // Undoes the placement backwards: move, turn, unscale, then add the base. With base (0,0),
  // position (10,0), a quarter turn and scale 2, world (10,4) becomes (0,4), then (4,0), then
  // (2,0).
  const Vector3d v = world - placement.position;
  const double c = std::cos(-placement.rotation);
  const double s = std::sin(-placement.rotation);
  // A zero factor cannot be undone; the value is kept instead of being divided by zero.
  auto unscale = [](double value, double factor) { return factor != 0 ? value / factor : value; };
  const Vector3d turned{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
  return placement.base + Vector3d{unscale(turned.x, placement.scale.x),
                                   unscale(turned.y, placement.scale.y),
                                   unscale(turned.z, placement.scale.z)};
}

}  // namespace

// The order matters, since each placement works on the result of the one before it; without
// containers the point comes back unchanged.
Point3d NestedPick::to_world(const Point3d& block_point) const {
  Point3d p = block_point;
  for (const Placement& placement : placements)
    p = placement.apply(p);
  return p;
}

NestedPick pick_nested(const Database& database, const Point3d& point, double aperture) {
  NestedPick pick;
  pick.entity = pick_entity(database, point, aperture);
  Point3d local = point;
  // Each turn tries to go one reference deeper, and pick.entity is the innermost hit so far. Every
  // break therefore leaves a valid answer, such as the reference itself when nothing inside is
  // hit.
  for (int depth = 0; depth < kMaxNestedPickDepth && !pick.entity.is_null(); ++depth) {
    const auto* reference = database.object_as<BlockReference>(pick.entity);
    if (reference == nullptr)
      break;
    const auto* block = database.object_as<BlockTableRecord>(reference->block_table_record());
    if (block == nullptr)
      break;
    const Placement placement{block->origin(), reference->position(), reference->scale_factors(),
                              reference->rotation()};
    const Point3d inside = into_block(placement, local);
    // Apertures are world sizes: measured in the block they shrink with its scale.
    const double scale = std::max(std::fabs(placement.scale.x), std::fabs(placement.scale.y));
    const ObjectId inner = pick_among(database, block->live_entities(), inside,
                                      scale > 0 ? aperture / scale : aperture);
    if (inner.is_null())
      break;
    // Both lists grow at the front together, which keeps them innermost first and matched index by
    // index.
    pick.containers.insert(pick.containers.begin(), pick.entity);
    pick.placements.insert(pick.placements.begin(), placement);
    pick.entity = inner;
    // The next level starts from this block's coordinates, not from the world point.
    local = inside;
  }
  return pick;
}

ObjectId pick_entity(const Database& database, const Point3d& point, double aperture) {
  return pick_among(database, layout_entities(database), point, aperture);
}

}  // namespace platform::cad

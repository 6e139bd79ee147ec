// Selecting entities as acedSSGet does: all of them ("X"), by window or crossing
// rectangle or polygon, with a filter of (group code, value) items.
//
// Where an entity lies is judged by a plain 2D box around its defining points (every
// point group 10-18 of its subclasses, a circle's or arc's box from its radius); a text
// is its insertion point. That is enough for picking by script; it is not AutoCAD's
// exact geometry. Results are in drawing order: model space, then the paper spaces.
// Thread: the thread that owns the database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/entities/entity.h"
#include "platform/cad/entities/entity_edit.h"

namespace platform::cad {

// A filter item as a result-buffer list holds it. Codes: 0 type, 8 layer, 2 name, any
// other group by its text; -4 with "<OR" ... "OR>", "<AND" ... "AND>", "<NOT" ... "NOT>"
// groups. Values may hold several patterns separated by "," with the wildcards "*" and
// "?"; all compare without regard to case. The top level is an AND.
struct FilterItem {
  int code = 0;
  std::string value;
};
using Filter = std::vector<FilterItem>;

enum class SelectMode {
  kAll,             // "X"
  kWindow,          // "W": wholly inside the rectangle
  kCrossing,        // "C": inside or crossing it
  kWindowPolygon,   // "WP"
  kCrossingPolygon  // "CP"
};

// The box of an entity in the XY plane; nullopt when it has no point (a construction
// line has no finite box either).
std::optional<Extents3d> entity_extents(const Entity& entity);

// Whether the entity passes the filter (an empty filter passes everything).
bool matches_filter(const Entity& entity, const Filter& filter);

// Whether an entity of that box lies as the mode says with respect to `points`, as
// select_entities judges it (for callers that sort many entities into many areas).
bool box_lies_as(const Extents3d& box, SelectMode mode, const std::vector<Point3d>& points);

// The live entities of model space and the paper spaces that lie as the mode says with
// respect to `points` (two corners in either order for kWindow/kCrossing; the vertices
// for the polygons; none for kAll) and pass the filter.
std::vector<ObjectId> select_entities(const Database& database, SelectMode mode,
                                      const std::vector<Point3d>& points, const Filter& filter);

// The first entity, in drawing order, whose box grown by `aperture` holds the point.
ObjectId pick_entity(const Database& database, const Point3d& point, double aperture);

// acedNEntSelP's answer: the innermost entity under a point, through the block
// references that hold it.
struct NestedPick {
  ObjectId entity;
  // The references that contain it, innermost first (empty for a top-level entity).
  std::vector<ObjectId> containers;
  // Each container's placement, innermost first: applied in this order they take a point
  // of the entity's block to the world.
  std::vector<Placement> placements;
  Point3d to_world(const Point3d& block_point) const;
};

// Picks at a world point, then inside each picked reference's block at the point taken back
// into the block; a reference in which nothing lies under the point is the answer itself.
// References nest at most kMaxNestedPickDepth deep (a block that holds itself stops there).
inline constexpr int kMaxNestedPickDepth = 16;
NestedPick pick_nested(const Database& database, const Point3d& point, double aperture);

}  // namespace platform::cad

/*
 * Works out grip points and bounding boxes for tolerances, shapes, OLE frames, underlays and
 * helixes from the tags each entity holds. Values are read anew on each call, so a box follows the
 * tags as they stand. Local geometry is laid out about the insertion point, then turned and moved
 * into place, and the box is taken from the resulting points. A shape's box takes a longer path:
 * through the drawing's text styles to a compiled shape file and the strokes traced from it. The
 * last function ties record names to these classes.
 */
#include "platform/cad/entities/outline_entities.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"
#include "platform/cad/entities/modeler_entities.h"
#include "platform/cad/entities/shape_file.h"

namespace platform::cad {

namespace {

// DIMTXT of the metric standard style: a feature control frame's rows are about twice it.
constexpr double kToleranceTextHeight = 2.5;

// The box of the rectangle [x0, x1] by [y0, y1] about `origin`, turned by `angle`.
std::optional<Extents3d> turned_box(const Point3d& origin, double x0, double x1, double y0,
                                    double y1, double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  std::optional<Extents3d> box;
  // All four corners are turned before they are boxed, since after a turn any of them may be the
  // outermost. The bounds may come in either order: the tolerance box passes its upper y first.
  for (double x : {x0, x1}) {
    for (double y : {y0, y1}) {
      Point3d p{origin.x + x * c - y * s, origin.y + x * s + y * c, origin.z};
      if (!box)
        box = Extents3d{p, p};
      else
        box->add(p);
    }
  }
  return box;
}

std::optional<Extents3d> box_of_points(const std::vector<Point3d>& points) {
  // An empty list has no front() to start the box from, so it yields no box.
  if (points.empty())
    return std::nullopt;
  Extents3d box{points.front(), points.front()};
  for (const Point3d& p : points)
    box.add(p);
  return box;
}

// Characters of a UTF-8 text (the lead bytes).
size_t characters_in(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are left out, so a two-byte letter such as "é"
  // counts once.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

Vector3d FeatureControlFrame::direction() const {
  Point3d d = point(kMarker, 11, {1, 0, 0});
  return {d.x, d.y, d.z};
}

std::vector<Point3d> FeatureControlFrame::grip_points() const {
  return {location()};
}

std::optional<Extents3d> FeatureControlFrame::geom_extents() const {
  std::string all = text_string();
  size_t rows = 1;
  size_t widest = 0;
  for (size_t begin = 0;;) {
    size_t end = all.find("^J", begin);
    // On the last row `end` is npos, which as a length makes substr take the rest of the text.
    widest = std::max(widest, characters_in(std::string_view(all).substr(
                                  begin, end == std::string::npos ? end : end - begin)));
    if (end == std::string::npos)
      break;
    ++rows;
    begin = end + 2;
  }
  const double h = kToleranceTextHeight;
  // Each row is 2h high and each character is taken as h wide. For "A^JBB", rows is 2 and widest
  // is 2, so with h = 2.5 the box runs 5 along x and from 2.5 down to -7.5 in y, before turning.
  const Vector3d d = direction();
  // The insertion point is the middle of the first row's left edge.
  return turned_box(location(), 0, static_cast<double>(widest) * h, h,
                    h - 2 * h * static_cast<double>(rows), std::atan2(d.y, d.x));
}

double Shape::rotation() const {
  return degrees_to_radians(real(kMarker, 50, 0.0));
}

std::vector<Point3d> Shape::grip_points() const {
  return {position()};
}

double Shape::oblique() const {
  return degrees_to_radians(real(kMarker, 51, 0.0));
}

std::optional<Extents3d> Shape::geom_extents() const {
  if (std::optional<Extents3d> drawn = drawn_extents())
    return drawn;
  // This square leaves out the obliquing angle, which only the traced strokes take into account.
  return turned_box(position(), 0, size() * width_factor(), 0, size(), rotation());
}

std::optional<Extents3d> Shape::drawn_extents() const {
  const Database* db = database();
  const SymbolTable* styles = db != nullptr ? db->text_style_table() : nullptr;
  if (styles == nullptr)
    return std::nullopt;
  const std::string wanted = name();
  // The first style whose file yields strokes for the name decides; erased styles, files not found
  // and shapes that draw nothing are passed over.
  for (ObjectId id : styles->records()) {
    const auto* style = db->object_as<TextStyleTableRecord>(id);
    if (style == nullptr || style->is_erased() || !style->is_shape_file())
      continue;
    const std::filesystem::path found = db->find_file(style->file_name());
    // Repeated calls are cheap: load() keeps a parsed file until its size or time changes.
    std::shared_ptr<const ShapeFile> file = found.empty() ? nullptr : ShapeFile::load(found);
    std::optional<std::vector<Point2d>> strokes = file ? file->stroke_points(wanted) : std::nullopt;
    if (!strokes)
      continue;
    // A font's shapes are scaled so that its capitals are `size` high; a shape file's so
    // that one unit of the shape is `size`.
    const double unit = size() / (file->above() > 0 ? file->above() : 1);
    // The slant shifts x in proportion to height and is not multiplied by the width factor: at 45
    // degrees a point 2 units up moves 2 units along x, before `unit` is applied.
    const double slant = std::tan(oblique());
    const double c = std::cos(rotation());
    const double s = std::sin(rotation());
    const Point3d at = position();
    std::optional<Extents3d> box;
    for (const Point2d& p : *strokes) {
      const double x = unit * (p.x * width_factor() + p.y * slant);
      const double y = unit * p.y;
      const Point3d placed{at.x + x * c - y * s, at.y + x * s + y * c, at.z};
      if (!box)
        box = Extents3d{placed, placed};
      else
        box->add(placed);
    }
    // The box is set by now, because stroke_points() returns nullopt rather than an empty list.
    return box;
  }
  return std::nullopt;
}

std::vector<Point3d> Ole2Frame::grip_points() const {
  // Only two corners are stored. The other two mix their x and y, each taking its z from the
  // stored corner at the same height.
  Point3d upper_left = point(kMarker, 10);
  Point3d lower_right = point(kMarker, 11);
  return {upper_left,
          {lower_right.x, upper_left.y, upper_left.z},
          lower_right,
          {upper_left.x, lower_right.y, lower_right.z}};
}

bool Ole2Frame::has_same_data(const Entity& other) const {
  // The corners are the grips; the object's bytes and kind are the data.
  auto corner = [](int code) {
    // Each coordinate of the two corners has its own group code, hence six codes for two points.
    return code == 10 || code == 20 || code == 30 || code == 11 || code == 21 || code == 31;
  };
  return same_subclass_tags(*this, other, kMarker, corner);
}

double UnderlayReference::rotation() const {
  return degrees_to_radians(real(kMarker, 50, 0.0));
}

std::vector<Point3d> UnderlayReference::grip_points() const {
  const Point3d at = position();
  const double sx = real(kMarker, 41, 1.0);
  const double sy = real(kMarker, 42, 1.0);
  const double c = std::cos(rotation());
  const double s = std::sin(rotation());
  std::vector<Point3d> boundary = points_of(*this, kMarker, 11);
  // The rectangle is completed in the underlay's own axes, before scaling and turning; two
  // opposite corners that were already turned would give a different, upright rectangle. With
  // corners (0,0) and (4,2), x scale 2, a turn of 90 degrees and insertion at (10,10), the corner
  // (4,0) lands at (10,18).
  if (boundary.size() == 2) {  // a rectangle by two corners
    Point3d a = boundary[0];
    Point3d b = boundary[1];
    boundary = {a, {b.x, a.y, 0}, b, {a.x, b.y, 0}};
  }
  std::vector<Point3d> points{at};
  for (const Point3d& p : boundary) {
    double x = p.x * sx;
    double y = p.y * sy;
    points.push_back({at.x + x * c - y * s, at.y + x * s + y * c, at.z});
  }
  return points;
}

std::vector<Point3d> Helix::grip_points() const {
  // The points belong to the spline's subclass, so they are read under its marker and not under
  // the helix's own.
  std::vector<Point3d> fit = points_of(*this, Spline::kMarker, 11);
  return fit.empty() ? points_of(*this, Spline::kMarker, 10) : fit;
}

// The control polygon holds the curve, so its box holds the helix's.
std::optional<Extents3d> Helix::geom_extents() const {
  std::vector<Point3d> points = points_of(*this, Spline::kMarker, 10);
  std::vector<Point3d> fit = points_of(*this, Spline::kMarker, 11);
  // Fit points are added so that a spline with no control points still gets a box; with neither
  // kind there is none.
  points.insert(points.end(), fit.begin(), fit.end());
  return box_of_points(points);
}

void register_outline_kinds(EntityKinds& kinds) {
  kinds.add<FeatureControlFrame>("TOLERANCE");
  kinds.add<Shape>("SHAPE");
  kinds.add<Ole2Frame>("OLE2FRAME");
  // The three underlay kinds share one class, as their placement and boundary are read from the
  // same tags.
  kinds.add<UnderlayReference>("PDFUNDERLAY");
  kinds.add<UnderlayReference>("DWFUNDERLAY");
  kinds.add<UnderlayReference>("DGNUNDERLAY");
  kinds.add<Helix>("HELIX");
}

}  // namespace platform::cad

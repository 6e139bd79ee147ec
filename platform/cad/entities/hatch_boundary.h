// A hatch's boundary paths decoded from its tags (groups 91 to the last path's edges), each
// value with the index of the tag it came from: the plot reads the values, a transform
// rewrites those tags in place, and every tag the paths do not name stays as read.
//
// The tags are taken the way a tolerant reader takes them: an optional group is read when it
// comes next, a path or an edge starts at its next 92 or 72, and a missing count ends the
// paths there.
// Thread: the thread that owns the hatch's database.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/cad/db/geometry.h"
#include "platform/cad/entities/other_entities.h"

namespace platform::cad {

// A value of a path; `at` is its tag, DbObject::kNotFound when it is absent (the value is
// then the default).
struct HatchValue {
  double value = 0;
  size_t at = DbObject::kNotFound;
};

// A point (or vector) of a path: x and y from their own tags, when present.
struct HatchPoint {
  Point2d value;
  size_t x_at = DbObject::kNotFound;
  size_t y_at = DbObject::kNotFound;
  // Both groups present, y right after x: what an edit rewrites.
  bool is_whole() const { return x_at != DbObject::kNotFound && y_at == x_at + 1; }
};

struct HatchEdge {
  enum Kind { kLine = 1, kCircularArc = 2, kEllipticArc = 3, kSpline = 4 };
  int kind = 0;  // group 72; other kinds carry nothing here
  // A line's start, an arc's centre.
  HatchPoint start;
  // A line's end; an elliptic arc's major axis (a vector from the centre).
  HatchPoint end;
  // A circular arc's radius; an elliptic arc's minor to major ratio (1 when absent).
  HatchValue radius;
  // The arcs' angles in degrees (0 and 360 when absent), and their direction (group 73).
  HatchValue start_angle;
  HatchValue end_angle;
  bool counter_clockwise = true;
  // A spline's degree (3 when absent), knots, control points and weights.
  int degree = 3;
  bool rational = false;
  std::vector<double> knots;
  std::vector<HatchPoint> controls;
  std::vector<double> weights;
};

struct HatchPath {
  struct Vertex {
    HatchPoint point;
    double bulge = 0;
  };
  long flags = 0;  // group 92; bit 2 a polyline path
  bool is_polyline() const { return (flags & 2) != 0; }
  std::vector<Vertex> vertices;  // a polyline path's
  std::vector<HatchEdge> edges;  // an edge path's
};

struct HatchBoundary {
  // False when the hatch's subclass or its path count (91) is missing.
  bool has_paths = false;
  std::vector<HatchPath> paths;
  // The tags the paths were read from: [paths_begin, paths_end).
  size_t paths_begin = 0;
  size_t paths_end = 0;
  // The end of the hatch's first subclass span (the pattern and seed points come between
  // paths_end and it).
  size_t span_end = 0;
};

HatchBoundary decode_hatch_boundary(const Hatch& hatch);

}  // namespace platform::cad

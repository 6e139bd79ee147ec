// Small geometry the entity painter's files share. Thread: any.
#pragma once

#include <cmath>

#include "platform/cad/db/geometry.h"

namespace platform::cad::plot {

// The most segments one curve is drawn with, however fine its tolerance asks for.
inline constexpr int kMaxCurveSegmentsCount = 4096;

inline Point2d xy(const Point3d& p) {
  return {p.x, p.y};
}
inline Point2d add(const Point2d& p, const Point2d& v, double f = 1.0) {
  return {p.x + v.x * f, p.y + v.y * f};
}

// The circle of a bulged segment from a to b; returns the signed sweep.
inline double bulge_centre(const Point2d& a, const Point2d& b, double bulge, Point2d* centre,
                           double* radius, double* start) {
  double sweep = 4 * std::atan(bulge);
  double chord = a.distance_to(b);
  *radius = chord / (2 * std::sin(std::fabs(sweep) / 2));
  Point2d mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  Point2d dir{(b.x - a.x) / chord, (b.y - a.y) / chord};
  Point2d left{-dir.y, dir.x};
  // The centre lies left of the chord for a counter-clockwise arc of less than half a turn.
  *centre = add(mid, left, *radius * std::cos(sweep / 2) * (sweep > 0 ? 1.0 : -1.0));
  *start = std::atan2(a.y - centre->y, a.x - centre->x);
  return sweep;
}

}  // namespace platform::cad::plot

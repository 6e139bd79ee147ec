// A spline as points fine enough to draw: the B-spline of its control points, knots and
// weights (groups 10/20, 40, 41, degree 71), or, for a spline given by fit points only, the
// polyline through them. Thread: any.
#pragma once

#include <vector>

#include "platform/cad/curves.h"
#include "platform/cad/geometry.h"

namespace platform::cad::plot {

// Points along each knot span; a spline is drawn with at most kMaxCurveSegmentsCount.
inline constexpr int kSplineSamplesPerSpanCount = 16;

std::vector<Point2d> spline_points(const Spline& spline);

}  // namespace platform::cad::plot

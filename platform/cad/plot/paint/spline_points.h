// A spline as points fine enough to draw: the B-spline of its control points, knots and
// weights (groups 10/20, 40, 41, degree 71), or, for a spline given by fit points only, the
// polyline through them. Thread: any.
#pragma once

#include <vector>

#include "platform/cad/db/geometry.h"
#include "platform/cad/entities/curves.h"

namespace platform::cad::plot {

// Points along each knot span; a spline is drawn with at most kMaxCurveSegmentsCount.
inline constexpr int kSplineSamplesPerSpanCount = 16;
// A higher degree is no drawing's (each point costs the degree squared): drawn as its
// control polygon.
inline constexpr int kMaxSplineDegreeCount = 25;

std::vector<Point2d> spline_points(const Spline& spline);

// The points of a B-spline (a hatch's spline edge): `weights` empty or one per control
// point; empty when the data is no B-spline of that degree.
std::vector<Point2d> bspline_points(const std::vector<Point2d>& controls,
                                    const std::vector<double>& weights,
                                    const std::vector<double>& knots, int degree);

}  // namespace platform::cad::plot

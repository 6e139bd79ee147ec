// A 2D affine map x' = a x + c y + e, y' = b x + d y + f: how block contents reach the sheet.
#pragma once

#include <cmath>

#include "platform/cad/db/geometry.h"

namespace platform::cad::plot {

struct Affine2d {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine2d translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine2d scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine2d rotation(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }
  Point2d apply(const Point2d& p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // The linear part only, for directions and lengths.
  Point2d apply_vector(const Point2d& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // `this` first, then `next`.
  Affine2d then(const Affine2d& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b,       n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
  }
  // How lengths grow on average (the square root of the area factor).
  double length_scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

}  // namespace platform::cad::plot

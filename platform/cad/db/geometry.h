// The few geometry types that drawing objects use: angles, points, vectors, scale factors and
// the tolerance under which they compare equal (a distance not above the tolerance is equal).
#pragma once

#include <cmath>

namespace platform::cad {

// Angles: drawing objects keep radians, DXF stores most in degrees.
inline constexpr double kPi = 3.14159265358979323846;
inline double degrees_to_radians(double degrees) {
  return degrees * kPi / 180.0;
}
inline double radians_to_degrees(double radians) {
  return radians * 180.0 / kPi;
}

// The default tolerances of point and vector comparisons.
inline constexpr double kDefaultEqualPoint = 1e-10;
inline constexpr double kDefaultEqualVector = 1e-12;

struct Tolerance {
  double equal_point = kDefaultEqualPoint;
  double equal_vector = kDefaultEqualVector;
};

// The tolerance that comparisons use when the caller names none.
inline constexpr Tolerance kGlobalTolerance{};

struct Vector3d {
  double x = 0, y = 0, z = 0;
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  Vector3d operator*(double f) const { return {x * f, y * f, z * f}; }
  Vector3d operator+(const Vector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3d operator-(const Vector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3d cross(const Vector3d& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  bool is_equal_to(const Vector3d& o, const Tolerance& tol = kGlobalTolerance) const {
    return (*this - o).length() <= tol.equal_vector;
  }
  bool operator==(const Vector3d&) const = default;
};

struct Point3d {
  double x = 0, y = 0, z = 0;
  Point3d operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  Vector3d operator-(const Point3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
  double distance_to(const Point3d& o) const { return (*this - o).length(); }
  bool is_equal_to(const Point3d& o, const Tolerance& tol = kGlobalTolerance) const {
    return distance_to(o) <= tol.equal_point;
  }
  bool operator==(const Point3d&) const = default;
};

struct Point2d {
  double x = 0, y = 0;
  double distance_to(const Point2d& o) const { return std::hypot(x - o.x, y - o.y); }
  bool is_equal_to(const Point2d& o, const Tolerance& tol = kGlobalTolerance) const {
    return distance_to(o) <= tol.equal_point;
  }
  bool operator==(const Point2d&) const = default;
};

struct Scale3d {
  double x = 1, y = 1, z = 1;
  bool is_equal_to(const Scale3d& o, const Tolerance& tol = kGlobalTolerance) const {
    return std::fabs(x - o.x) <= tol.equal_point && std::fabs(y - o.y) <= tol.equal_point &&
           std::fabs(z - o.z) <= tol.equal_point;
  }
  bool operator==(const Scale3d&) const = default;
};

// A circular arc in the plane: centre, radius and angles (radians, counter-clockwise).
struct CircArc2d {
  Point2d center;
  double radius = 0;
  double start_angle = 0;
  double end_angle = 0;
  bool is_equal_to(const CircArc2d& o, const Tolerance& tol = kGlobalTolerance) const {
    return center.is_equal_to(o.center, tol) && std::fabs(radius - o.radius) <= tol.equal_point &&
           std::fabs(start_angle - o.start_angle) <= tol.equal_point &&
           std::fabs(end_angle - o.end_angle) <= tol.equal_point;
  }
};

struct Extents3d {
  Point3d min_point;
  Point3d max_point;
  // Grows the box to hold `p`.
  void add(const Point3d& p) {
    min_point = {std::fmin(min_point.x, p.x), std::fmin(min_point.y, p.y),
                 std::fmin(min_point.z, p.z)};
    max_point = {std::fmax(max_point.x, p.x), std::fmax(max_point.y, p.y),
                 std::fmax(max_point.z, p.z)};
  }
};

}  // namespace platform::cad

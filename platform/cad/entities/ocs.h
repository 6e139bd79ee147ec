// An entity's object coordinate system (OCS): the plane a planar entity's points lie in,
// given by its extrusion direction (group 210), with the x axis that DXF's arbitrary-axis
// rule gives that direction. A drawing mirrored by another program keeps texts and
// attributes as written, with the extrusion turned to -Z and their points in that system.
// Thread: any (a value).
#pragma once

#include <cmath>

#include "platform/cad/db/geometry.h"

namespace platform::cad {

class Ocs {
 public:
  explicit Ocs(const Vector3d& extrusion) {
    const double length = extrusion.length();
    z_ = length > 0 ? extrusion * (1.0 / length) : Vector3d{0, 0, 1};
    world_ = z_.x == 0 && z_.y == 0 && z_.z > 0;
    // The arbitrary-axis rule: near the world z axis the x axis comes from world y.
    const Vector3d from =
        std::fabs(z_.x) < kArbitraryAxisLimit && std::fabs(z_.y) < kArbitraryAxisLimit
            ? Vector3d{0, 1, 0}.cross(z_)
            : Vector3d{0, 0, 1}.cross(z_);
    x_ = from * (1.0 / from.length());
    y_ = z_.cross(x_);
  }
  // True when the system is the world's (extrusion +Z): its points need no mapping.
  bool is_world() const { return world_; }
  Point3d to_world(const Point3d& p) const {
    if (world_)
      return p;
    const Vector3d v = x_ * p.x + y_ * p.y + z_ * p.z;
    return {v.x, v.y, v.z};
  }
  Vector3d to_world(const Vector3d& v) const { return world_ ? v : x_ * v.x + y_ * v.y + z_ * v.z; }

 private:
  // DXF's bound under which a direction counts as the world z axis for the x axis.
  static constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
  Vector3d x_, y_, z_;
  bool world_ = true;
};

}  // namespace platform::cad

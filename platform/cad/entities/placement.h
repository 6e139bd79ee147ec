// The placement a block reference applies to its block's entities: scale about a base
// point, turn about the Z axis, move.
#pragma once

#include "platform/cad/db/geometry.h"

namespace platform::cad {

struct Placement {
  Point3d base;  // taken to `position`
  Point3d position;
  Scale3d scale;        // about `base`
  double rotation = 0;  // radians, counter-clockwise about Z, after scaling

  Point3d apply(const Point3d& p) const;
  Vector3d apply(const Vector3d& v) const;  // scale and turn only
  bool is_uniform() const { return scale.x == scale.y; }
};

}  // namespace platform::cad

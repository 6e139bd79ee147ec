/*
 * Reads typed values of simple entities straight from their tags at each call and keeps no copy,
 * so an edit to the tags shows in the next call.
 */
#include "platform/cad/entities/other_entities.h"

#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

double Hatch::pattern_angle() const {
  return degrees_to_radians(real(kMarker, 52, 0.0));
}

// In group order, which is not the way round the outline: a SOLID's third and fourth corners are
// crossed.
std::array<Point3d, 4> Solid::corners() const {
  return {point(kMarker, 10), point(kMarker, 11), point(kMarker, 12), point(kMarker, 13)};
}

std::array<Point3d, 4> Face::corners() const {
  return {point(kMarker, 10), point(kMarker, 11), point(kMarker, 12), point(kMarker, 13)};
}

// The stated count; vertices() goes by the 11 groups instead.
int Mline::num_vertices() const {
  return static_cast<int>(integer(kMarker, 72, 0));
}

std::vector<Point3d> Mline::vertices() const {
  return points_of(*this, kMarker, 11);
}

void register_other_kinds(EntityKinds& kinds) {
  kinds.add<Hatch>("HATCH");
  kinds.add<PointEntity>("POINT");
  kinds.add<Solid>("SOLID");
  kinds.add<Trace>("TRACE");
  kinds.add<Face>("3DFACE");
  kinds.add<Mline>("MLINE");
  kinds.add<Viewport>("VIEWPORT");
}

}  // namespace platform::cad

// Copies, moves and explosion of entities.
//
// Transforms are those a block reference applies: scale about a base point, turn about the
// Z axis, move (the reference's own placement). Kinds whose shape a non-uniform scale would
// change into another kind (circles, arcs, texts) refuse it.
#pragma once

#include <memory>
#include <vector>

#include "platform/cad/entities/entity.h"
#include "platform/result.h"

namespace platform::cad {

class BlockReference;

struct Placement {
  Point3d base;  // taken to `position`
  Point3d position;
  Scale3d scale;        // about `base`
  double rotation = 0;  // radians, counter-clockwise about Z, after scaling

  Point3d apply(const Point3d& p) const;
  Vector3d apply(const Vector3d& v) const;  // scale and turn only
  bool is_uniform() const { return scale.x == scale.y; }
};

// A copy of the entity that belongs to no database yet (no handle, no owner, no extension
// dictionary or reactors), ready for Database::append_entity. Sub-entities are not copied.
std::unique_ptr<Entity> clone_entity(const Entity& entity);

// Moves the entity's geometry by `placement`. kStatusInvalidInput for a non-uniform scale
// where the kind cannot take one, kStatusWrongObjectType for kinds this host cannot move yet.
Result<void> transform_entity(Entity& entity, const Placement& placement);

// What exploding the reference gives: transformed copies of the entities of its block, in
// block order, attribute definitions included and the reference's own attributes not.
// Nested references come out as references carrying (placed copies of) their attributes,
// which Database::append_entity appends after them.
Result<std::vector<std::unique_ptr<Entity>>> explode(const BlockReference& reference);

}  // namespace platform::cad

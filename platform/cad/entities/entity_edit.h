// Copies and explosion of entities (each kind moves itself: Entity::transform_by).
#pragma once

#include <memory>
#include <vector>

#include "platform/cad/entities/entity.h"
#include "platform/result.h"

namespace platform::cad {

class BlockReference;
class Database;
class Dimension;
struct Placement;

// A copy of the entity that belongs to no database yet (no handle, no owner, no extension
// dictionary or reactors), ready for Database::append_entity. Sub-entities are not copied.
std::unique_ptr<Entity> clone_entity(const Entity& entity);

// Gives a dimension that `placements` moved (in order) a picture of its own: a new
// anonymous block ("*D<n>") holding its picture block's entities placed the same way, so it
// draws where it now stands. A dimension without a picture block in `db` is left as it is.
Result<void> place_dimension_picture(Database& db, Dimension& dimension,
                                     const std::vector<Placement>& placements);
// The same for the moves the dimension took while it was in no database.
Result<void> place_dimension_picture(Database& db, Dimension& dimension);

// What exploding the reference gives: transformed copies of the entities of its block, in
// block order, attribute definitions included and the reference's own attributes not;
// each dimension with its picture placed (place_dimension_picture).
// Nested references come out as references carrying (placed copies of) their attributes,
// which Database::append_entity appends after them.
Result<std::vector<std::unique_ptr<Entity>>> explode(const BlockReference& reference);

}  // namespace platform::cad

/*
 * Copies entities out of their database and moves the copies. clone_entity strips what ties a
 * record to its place there, and both explode and place_dimension_picture build on it. Exploded
 * pieces stay loose until the caller appends them, but explode can still add blocks to the
 * database it reads from, because a dimension needs its moved picture in a block of its own.
 */
#include "platform/cad/entities/entity_edit.h"

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/text_entities.h"

namespace platform::cad {

std::unique_ptr<Entity> clone_entity(const Entity& entity) {
  std::vector<dxf::Tag> tags;
  bool in_group = false;
  bool in_head = true;
  for (const dxf::Tag& tag : entity.tags()) {
    if (tag.code == 100)
      in_head = false;
    // The head is everything before the first subclass marker; past it, codes 5, 330 and 360 are
    // the kind's own data and stay.
    if (in_head) {
      // The handle, owner, reactors and extension dictionary belong to the original.
      if (tag.code == 102) {
        // A 102 of "{ACAD_REACTORS" opens a group and the closing "}" resets the flag, so the 330s
        // between them go, and so do both 102s.
        in_group = !tag.value.empty() && tag.value.front() == '{';
        continue;
      }
      if (in_group || tag.code == 5 || tag.code == 330 || tag.code == 360)
        continue;
    }
    tags.push_back(tag);
  }
  return new_entity(entity.dxf_name(), std::move(tags));
}

namespace {

// The first "*D<n>" the drawing does not hold.
std::string free_dimension_block_name(const Database& db) {
  SymbolTable* blocks = db.block_table();
  // Gaps are reused: with *D1 and *D3 taken this gives *D2.
  for (int n = 1;; ++n) {
    std::string candidate = "*D" + std::to_string(n);
    if (blocks == nullptr || !blocks->has(candidate))
      return candidate;
  }
}

}  // namespace

Result<void> place_dimension_picture(Database& db, Dimension& dimension,
                                     const std::vector<Placement>& placements) {
  if (placements.empty())
    return Success{};
  const ObjectId picture =
      db.block_table() ? db.block_table()->get_at(dimension.block_name()) : ObjectId();
  auto* source = db.object_as<BlockTableRecord>(picture);
  if (source == nullptr)
    return Success{};  // nothing drawn yet: the dimension alone moves
  // All copies are moved before the block is added, so a transform that fails leaves the database
  // and the dimension unchanged.
  std::vector<std::unique_ptr<Entity>> placed;
  for (ObjectId id : source->live_entities()) {
    auto* entity = db.object_as<Entity>(id);
    if (entity == nullptr)
      continue;
    std::unique_ptr<Entity> copy = clone_entity(*entity);
    for (const Placement& placement : placements)
      ATELION_RETURN_IF_ERROR(copy->transform_by(placement));
    placed.push_back(std::move(copy));
  }
  const std::string name = free_dimension_block_name(db);
  ATELION_ASSIGN_OR_RETURN(ObjectId block, db.add_block(name, source->origin()));
  for (std::unique_ptr<Entity>& entity : placed)
    ATELION_RETURN_IF_ERROR(db.append_entity(std::move(entity), block));
  // Set last, so the dimension names the new block only once it is filled; the source block keeps
  // its entities unmoved.
  dimension.set_value(Dimension::kMarker, 2, name);
  return Success{};
}

Result<void> place_dimension_picture(Database& db, Dimension& dimension) {
  // Taking the moves empties the dimension's list, so a second call finds none and adds no further
  // block.
  return place_dimension_picture(db, dimension, dimension.take_picture_moves());
}

Result<std::vector<std::unique_ptr<Entity>>> explode(const BlockReference& reference) {
  Database* db = reference.database();
  auto* block = db ? db->object_as<BlockTableRecord>(reference.block_table_record()) : nullptr;
  if (block == nullptr) {
    return Error{kStatusHandleNotFound, "block \"" + reference.block_name() + "\" not found"};
  }
  // These are the values block_extents places points with: for origin x 1, position x 10, scale 2
  // and no rotation, x = 3 lands at (3 - 1) * 2 + 10 = 14.
  Placement placement{block->origin(), reference.position(), reference.scale_factors(),
                      reference.rotation()};
  std::vector<std::unique_ptr<Entity>> pieces;
  for (ObjectId id : block->live_entities()) {
    auto* entity = db->object_as<Entity>(id);
    if (entity == nullptr)
      continue;
    std::unique_ptr<Entity> copy = clone_entity(*entity);
    Result<void> moved = copy->transform_by(placement);
    if (!moved.ok())
      return moved.error();
    // The copy is in no database, so the transform above only stored the move for its picture.
    if (auto* dimension = dynamic_cast<Dimension*>(copy.get()))
      ATELION_RETURN_IF_ERROR(place_dimension_picture(*db, *dimension));
    // A polyline's vertices come along, placed as it is.
    if (dynamic_cast<BlockReference*>(entity) == nullptr) {
      // clone_entity leaves sub-entities out, so vertices are copied here and wait on the copy
      // until it is appended.
      for (ObjectId sub_id : entity->sub_entities()) {
        auto* vertex = db->object_as<Vertex>(sub_id);
        if (vertex == nullptr)
          continue;
        std::unique_ptr<Entity> placed = clone_entity(*vertex);
        Result<void> vertex_moved = placed->transform_by(placement);
        if (!vertex_moved.ok())
          return vertex_moved.error();
        copy->add_pending_sub_entity(std::move(placed));
      }
    }
    // A nested reference keeps its attributes, placed as it is.
    if (auto* nested = dynamic_cast<BlockReference*>(entity)) {
      for (Attribute* attribute : nested->attributes()) {
        std::unique_ptr<Entity> value = clone_entity(*attribute);
        Result<void> placed = value->transform_by(placement);
        if (!placed.ok())
          return placed.error();
        copy->add_pending_sub_entity(std::move(value));
      }
    }
    pieces.push_back(std::move(copy));
  }
  return pieces;
}

}  // namespace platform::cad

/*
 * Brings a drawing in as a block, builds block references, and writes chosen entities to a new
 * drawing. Inserting and writing out both drive a DatabaseCloner in the same order: symbols,
 * blocks, the entities themselves, then finish, which can rewrite handles and names only once the
 * things they refer to have been copied. Building a reference leaves the database alone and hands
 * the caller an unattached object that carries its attributes.
 */
#include "platform/cad/refs/block_insert.h"

#include "platform/cad/base/status.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/refs/deep_clone.h"
#include "platform/cad/refs/symbol_uses.h"

namespace platform::cad {

namespace {

constexpr int kInsertUnitsMillimetres = 4;

// An attribute from its definition: the definition's text subclass as it is placed, its own
// subclass without the prompt.
std::unique_ptr<Entity> attribute_from(const AttributeDefinition& definition,
                                       const Placement& placement) {
  // Works on a clone, so the definition in the block keeps its own position and text.
  std::unique_ptr<Entity> placed = clone_entity(definition);
  if (!placed->transform_by(placement).ok())
    return nullptr;
  std::vector<dxf::Tag> tags;
  bool in_definition = false;
  for (dxf::Tag& tag : placed->mutable_tags()) {
    if (tag.code == 100) {
      // Worked out anew at each subclass marker, so group 3 is dropped only from the definition's
      // own subclass and is kept in the others.
      in_definition = tag.value == AttributeDefinition::kOwnMarker;
      if (in_definition) {
        tags.push_back({100, std::string(Attribute::kOwnMarker)});
        continue;
      }
    }
    if (in_definition && tag.code == 3)
      continue;
    tags.push_back(std::move(tag));
  }
  return new_entity("ATTRIB", std::move(tags));
}

}  // namespace

Result<ObjectId> insert_database(Database& target, std::string_view block_name,
                                 const Database& source) {
  SymbolTable* blocks = target.block_table();
  BlockTableRecord* source_space = source.model_space();
  if (blocks == nullptr || source_space == nullptr) {
    return Error{kStatusInvalidInput, "a drawing without a block table cannot be inserted"};
  }
  Point3d base = source.header_point("$INSBASE");
  ObjectId block_id = blocks->get_at(block_name);
  if (auto* existing = target.object_as<BlockTableRecord>(block_id)) {
    // Tested before anything is erased, so a refusal leaves the target as it was.
    if (existing->is_layout() || existing->is_from_external_reference()) {
      return Error{kStatusDuplicateRecordName,
                   "block \"" + std::string(block_name) +
                       "\" is a layout or an external reference and cannot be redefined"};
    }
    // Only the contents go; the record and its id stay, so references to the block show the new
    // content.
    for (ObjectId id : existing->live_entities())
      // Erasing fails only for an object that is gone or erased already.
      (void)target.erase(id);
    // The new entities are drawn around the source's base point, so the origin has to move with
    // them. A new block gets it through add_block instead.
    if (BlockBegin* begin = existing->block_begin())
      begin->set_point(BlockBegin::kMarker, 10, base);
  } else {
    Result<ObjectId> added = target.add_block(block_name, base);
    // An empty name or one such as a|b is refused by add_block, and its error is passed on
    // unchanged.
    if (!added.ok())
      return added;
    block_id = added.value();
  }
  DatabaseCloner cloner(source, target);
  cloner.merge_symbols();
  cloner.merge_blocks();
  cloner.copy_entities(source_space->live_entities(), block_id);
  cloner.finish();
  auto* block = target.object_as<BlockTableRecord>(block_id);
  if (block->block_begin() != nullptr) {
    bool has_definitions = false;
    for (ObjectId id : block->live_entities())
      has_definitions = has_definitions || target.object_as<AttributeDefinition>(id) != nullptr;
    BlockBegin* begin = block->block_begin();
    int flags = begin->block_flags();
    // Bit 2 follows whether the block now holds attribute definitions. It is cleared as well as
    // set because a redefined block may have lost them: flags 3 without any become 1, flags 1 with
    // one become 3.
    begin->set_integer(BlockBegin::kMarker, 70, has_definitions ? (flags | 2) : (flags & ~2));
  }
  return block_id;
}

Result<std::unique_ptr<BlockReference>> make_block_reference(const Database& database,
                                                             ObjectId block,
                                                             const Point3d& position,
                                                             const Scale3d& scale,
                                                             double rotation) {
  auto* record = database.object_as<BlockTableRecord>(block);
  if (record == nullptr || record->is_erased() || record->is_layout()) {
    return Error{kStatusWrongObjectType, "a block reference needs a block that is not a layout"};
  }
  // Group 50 is in degrees while Placement below takes the radians as given: a rotation of kPi / 2
  // is written as 90.
  std::unique_ptr<Entity> made =
      new_entity("INSERT", {{100, std::string(kAcDbEntity)},
                            {8, "0"},
                            {100, std::string(BlockReference::kMarker)},
                            {2, record->name()},
                            dxf::real_tag(10, position.x),
                            dxf::real_tag(20, position.y),
                            dxf::real_tag(30, position.z),
                            dxf::real_tag(41, scale.x),
                            dxf::real_tag(42, scale.y),
                            dxf::real_tag(43, scale.z),
                            dxf::real_tag(50, radians_to_degrees(rotation))});
  // The cast relies on new_entity making a BlockReference for the name INSERT.
  std::unique_ptr<BlockReference> reference(static_cast<BlockReference*>(made.release()));
  // The block's origin together with the reference's own placement, so each attribute lands where
  // the reference shows its definition.
  Placement placement{record->origin(), position, scale, rotation};
  for (ObjectId id : record->live_entities()) {
    auto* definition = database.object_as<AttributeDefinition>(id);
    if (definition == nullptr || definition->is_constant())
      continue;
    std::unique_ptr<Entity> attribute = attribute_from(*definition, placement);
    // Returning drops the unfinished reference and the attributes made so far; the database has
    // not been touched.
    if (attribute == nullptr) {
      return Error{kStatusInvalidInput, "attribute \"" + definition->tag() +
                                            "\" cannot be scaled differently in x and y"};
    }
    reference->add_pending_sub_entity(std::move(attribute));
  }
  return reference;
}

Result<std::unique_ptr<Database>> wblock(const Database& source,
                                         const std::vector<ObjectId>& entities,
                                         const Point3d& base_point) {
  // Ids that name nothing, no entity or an erased one are passed over silently; it is an error
  // only when none remain. The order is kept, and an id given twice stays in twice.
  std::vector<ObjectId> live;
  for (ObjectId id : entities) {
    const auto* entity = source.object_as<Entity>(id);
    if (entity != nullptr && !entity->is_erased())
      live.push_back(id);
  }
  if (live.empty())
    return Error{kStatusInvalidInput, "none of the entities to write out is in the drawing"};
  std::unique_ptr<Database> out = Database::create_default();
  DatabaseCloner cloner(source, *out);
  // Has to come before the merges, which test each source record against this set; without it
  // unused layers, styles and blocks would come along.
  cloner.keep_only(records_used_by(source, live));
  cloner.merge_symbols();
  cloner.merge_blocks();
  cloner.copy_entities(live, out->model_space_id());
  cloner.finish();
  // Only the base point is recorded; the copies keep the coordinates they had in the source.
  out->set_header_variable("$INSBASE",
                           {dxf::real_tag(10, base_point.x), dxf::real_tag(20, base_point.y),
                            dxf::real_tag(30, base_point.z)});
  out->set_header_variable("$INSUNITS", {dxf::integer_tag(70, kInsertUnitsMillimetres)});
  return out;
}

}  // namespace platform::cad

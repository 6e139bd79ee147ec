/*
 * Resolves an insert's block, placement and attributes from its tags, and picks the class for each
 * insert record. Block and attributes are found through the owning database, so an insert outside
 * a database gives a null id and an empty list.
 */
#include "platform/cad/entities/block_reference.h"

#include "platform/cad/db/database.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"
#include "platform/cad/entities/text_entities.h"

namespace platform::cad {

ObjectId BlockReference::block_table_record() const {
  Database* db = database();
  SymbolTable* blocks = db ? db->block_table() : nullptr;
  // Looked up by name on each call, so the answer follows a changed block name.
  return blocks ? blocks->get_at(block_name()) : ObjectId{};
}

Scale3d BlockReference::scale_factors() const {
  return {real(data_marker(), 41, 1.0), real(data_marker(), 42, 1.0), real(data_marker(), 43, 1.0)};
}

double BlockReference::rotation() const {
  return degrees_to_radians(real(data_marker(), 50, 0.0));
}

std::vector<Attribute*> BlockReference::attributes() const {
  std::vector<Attribute*> out;
  Database* db = database();
  if (db == nullptr)
    return out;
  for (ObjectId id : sub_entities()) {
    if (auto* attribute = db->object_as<Attribute>(id))
      out.push_back(attribute);
  }
  return out;
}

void register_block_reference_kinds(EntityKinds& kinds) {
  kinds.add("INSERT", [](const RecordTags& tags, ObjectRoom room) {
    // The record name is INSERT for both kinds; just the subclass marker tells a multiple insert
    // apart.
    return tags.has_marker(MInsertBlock::kOwnMarker) ? make_in<MInsertBlock>(room)
                                                     : make_in<BlockReference>(room);
  });
  kinds.add<Table>("ACAD_TABLE");
}

}  // namespace platform::cad

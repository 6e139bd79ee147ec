// What each kind checks or settles as it is appended to a block of a database
// (Entity::prepare_append), kept with the kinds so that the database needs none of them.
#include "platform/cad/base/status.h"
#include "platform/cad/db/block_cycles.h"
#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/entity_edit.h"

namespace platform::cad {

Result<void> Entity::prepare_append(Database&, ObjectId) {
  return Success{};
}

Result<void> BlockReference::prepare_append(Database& db, ObjectId block) {
  SymbolTable* blocks = db.block_table();
  const std::string inserted = block_name();
  if (blocks != nullptr && reference_would_cycle(db, block, blocks->get_at(inserted))) {
    const auto* record = db.object_as<BlockTableRecord>(block);
    return Error{kStatusSelfReference, "block \"" + record->name() + "\" cannot hold \"" +
                                           inserted + "\": the block would insert itself"};
  }
  return Success{};
}

// A dimension moved before it came here draws its picture where it now stands.
Result<void> Dimension::prepare_append(Database& db, ObjectId) {
  return place_dimension_picture(db, *this);
}

}  // namespace platform::cad

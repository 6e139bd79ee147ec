// Bringing drawings into drawings as blocks, placing block references, and writing a set of
// entities out to a new drawing.
//
// Name clashes follow AutoCAD's insert: layers, linetypes, text and dimension styles and
// nested blocks that the target already has keep the target's definition (the source's
// entities then use it); anonymous blocks (dimension pictures, "*U" blocks) always come
// along under a free anonymous name. A block of the inserted name that the target holds is
// redefined: its entities give way to the drawing's, and references to it show the new
// content. Thread: the thread that owns both databases.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/result.h"

namespace platform::cad {

// Inserts `source` (its model space, base point $INSBASE) into `target` as the block
// `block_name`, with what it needs. The block record's id; kStatusInvalidInput for a name
// that cannot be a block's, kStatusDuplicateRecordName when the name is a layout's or an
// external reference's block.
Result<ObjectId> insert_database(Database& target, std::string_view block_name,
                                 const Database& source);

// A block reference to `block` placed at `position`, scaled and turned (radians), not yet
// in a database: Database::append_entity adds it (with its attributes) to a space. The
// block's attribute definitions that are not constant give it attributes with their
// default values, placed as the reference places the definitions.
Result<std::unique_ptr<BlockReference>> make_block_reference(const Database& database,
                                                             ObjectId block,
                                                             const Point3d& position,
                                                             const Scale3d& scale = {},
                                                             double rotation = 0);

// A new drawing (default contents, millimetres) holding copies of the entities, in order,
// in its model space, with only the layers, linetypes, styles, applications and blocks
// they use (nested blocks included: symbol_uses.h); `base_point` becomes
// its insertion base ($INSBASE). kStatusInvalidInput when no entity of the set is a live
// entity of `source`.
Result<std::unique_ptr<Database>> wblock(const Database& source,
                                         const std::vector<ObjectId>& entities,
                                         const Point3d& base_point);

}  // namespace platform::cad

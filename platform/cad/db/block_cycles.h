// Blocks that insert themselves, directly or through other blocks. Such a drawing has no
// picture (the nesting never ends), so the database refuses to make one and a drawing read
// with one has the closing references taken out.
// Thread: the database's.
#pragma once

#include <vector>

#include "platform/cad/db/object_id.h"

namespace platform::cad {

class Database;

// True when a reference to `inserted` placed in block `owner` would close a cycle: the two
// are one block, or `inserted` reaches `owner` through the references it holds.
bool reference_would_cycle(const Database& db, ObjectId owner, ObjectId inserted);

// The live block references that close a cycle, found from each block in table order
// (the reference that leads back to a block already on the path). Linear in the entities
// of the blocks.
std::vector<ObjectId> references_closing_cycles(const Database& db);

}  // namespace platform::cad

// What a set of entities uses of their drawing's symbols, as writing a block out copies
// it: the layers, linetypes, text styles, dimension styles, registered applications and
// blocks the entities name (their attributes and vertices included), the blocks those
// blocks hold in turn, the linetypes of the layers, and the styles and blocks that used
// linetypes and dimension styles point at. Internal to platform/cad.
// Thread: the thread that owns the database.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/cad/db/database.h"

namespace platform::cad {

// The handles of the symbol table records (block table records included) used.
std::unordered_set<std::uint64_t> records_used_by(const Database& db,
                                                  const std::vector<ObjectId>& entities);

}  // namespace platform::cad

// What the difference dump prints of each kind: the header that names the kind, the
// drawing and the object, and the lines of the properties a comparison reads.
// Thread: the CAD host's UI thread.
#pragma once

#include <string>

#include "platform/cad/db/object_id.h"

namespace platform::cad {
class Entity;
}

// The name of the symbol-table record `id`; empty when it cannot be opened.
std::string GetSymbolRecordName(platform::cad::ObjectId id);

// The header format of the entity of kind `kind` (entity_kinds.h), taking the drawing and
// the object's number ("\n==单线(%d):%d==\n"); null for an entity the dump prints nothing of.
const char* DumpHeaderOf(const platform::cad::Entity& entity, int kind);

// The lines of its properties; empty for kinds that print their header alone.
std::string DumpPropertyLines(const platform::cad::Entity& entity, int kind);

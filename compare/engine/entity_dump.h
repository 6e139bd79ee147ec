// The property dump of a difference: highlights the entity and prints on the command line a
// block that names its kind, drawing and object and, for a few kinds, its main properties.
// Thread: the CAD host's UI thread, inside a navigation command.
#pragma once

#include <string>

#include "platform/cad/db/object_id.h"

namespace platform::cad {
class Entity;
}

class CCompareHost;

// Highlights `entity` (open for read; null prints nothing) and prints its block for drawing
// `nDrawing` (1 or 2). Dimensions and kinds without a block are highlighted only. Returns 0.
int DumpEntityProperties(CCompareHost& host, const platform::cad::Entity* entity, int nDrawing);

// The name of the symbol-table record `id`; empty when it cannot be opened.
std::string GetSymbolRecordName(platform::cad::ObjectId id);

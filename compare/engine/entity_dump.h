// The property dump of a difference: highlights the entity and prints on the command line a
// block that names its kind, drawing and object and the properties a comparison reads
// (dump_lines.h).
// Thread: the CAD host's UI thread, inside a navigation command.
#pragma once

namespace platform::cad {
class Entity;
}

class CCompareHost;

// Highlights `entity` (open for read; null prints nothing) and prints its block for drawing
// `nDrawing` (1 or 2). Kinds without a block (a ray, a solid) are highlighted only. Returns 0.
int DumpEntityProperties(CCompareHost& host, const platform::cad::Entity* entity, int nDrawing);

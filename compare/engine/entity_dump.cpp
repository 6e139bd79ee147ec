/*
 * Highlights an entity, then prints one block for it in a single call: a separator, a header
 * filled in with the drawing number and id, and its property lines.
 */
#include "compare/engine/entity_dump.h"

#include <cstdint>

#include "compare/engine/compare_host.h"
#include "compare/engine/dump_lines.h"
#include "compare/engine/entity_kinds.h"
#include "platform/cad/entities/entity.h"
#include "platform/text/format.h"

namespace cad = platform::cad;
using platform::text::format;

int DumpEntityProperties(CCompareHost& host, const cad::Entity* entity, int nDrawing) {
  if (entity == nullptr)
    return 0;
  // Highlighting comes before the header check, so a kind without a header is still marked in the
  // drawing.
  host.Highlight(entity);
  const int kind = GetEntityKind(entity);
  const char* header = DumpHeaderOf(*entity, kind);
  if (header == nullptr)
    return 0;
  // The low 32 bits of the id's old-style numeric value.
  const auto id = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(entity->object_id().as_old_id())));
  host.Print("\n\n=======================\n" + format(header, nDrawing, id) +
             DumpPropertyLines(*entity, kind));
  return 0;
}

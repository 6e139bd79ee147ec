// The entity kinds each file of this folder holds, as it registers them for the object
// factory (db/object_factory.h): a file adds its classes by DXF type, with the choice of a
// class by subclass marker where one type covers several. A new kind is added in its own
// file; a new file of kinds gets a line in entity_kinds.cpp.
// Thread: any (the kinds are gathered once, on first use).
#pragma once

#include "platform/cad/db/object_factory.h"

namespace platform::cad {

void register_curve_kinds(EntityKinds& kinds);
void register_text_kinds(EntityKinds& kinds);
void register_block_reference_kinds(EntityKinds& kinds);
void register_dimension_kinds(EntityKinds& kinds);
void register_other_kinds(EntityKinds& kinds);
void register_frame_kinds(EntityKinds& kinds);
void register_outline_kinds(EntityKinds& kinds);
void register_modeler_kinds(EntityKinds& kinds);
void register_unmodelled_kind(EntityKinds& kinds);

}  // namespace platform::cad

/*
 * Gathers every entity kind into one table on first use, by passing it through the register
 * functions in turn, then hands out that same read-only table.
 */
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

const EntityKinds& entity_kinds() {
  static const EntityKinds kinds = [] {
    EntityKinds all;
    register_curve_kinds(all);
    register_text_kinds(all);
    register_block_reference_kinds(all);
    register_dimension_kinds(all);
    register_other_kinds(all);
    register_frame_kinds(all);
    register_outline_kinds(all);
    register_modeler_kinds(all);
    register_unmodelled_kind(all);
    return all;
  }();
  return kinds;
}

}  // namespace platform::cad

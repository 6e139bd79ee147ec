// Database::make_active_paper_space: the block swap of a switch of paper-space layouts.
#include <algorithm>
#include <unordered_set>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"

namespace platform::cad {

namespace {

constexpr const char* kActivePaperSpace = "*Paper_Space";

// The block's name in its record and in its BLOCK entity (groups 2 and 3).
void RenameBlock(const Database& db, BlockTableRecord& block, const std::string& name) {
  block.set_name(name);
  auto* begin = db.object_as<BlockBegin>(block.block_begin_id());
  if (begin == nullptr)
    return;
  for (dxf::Tag& tag : begin->mutable_tags()) {
    if (tag.code == 2 || tag.code == 3)
      tag.value = name;
  }
}

}  // namespace

Result<void> Database::make_active_paper_space(ObjectId block) {
  auto* incoming = object_as<BlockTableRecord>(block);
  if (incoming == nullptr || !incoming->is_paper_space())
    return Error{kStatusInvalidInput, "no paper-space block"};
  const ObjectId active_id = paper_space_id();
  if (active_id == block)
    return Success{};
  auto* outgoing = object_as<BlockTableRecord>(active_id);
  if (outgoing == nullptr)
    return Error{kStatusInvalidInput, "the drawing has no active paper space"};
  const std::string incoming_name = incoming->name();
  RenameBlock(*this, *outgoing, incoming_name);
  RenameBlock(*this, *incoming, kActivePaperSpace);
  // The ENTITIES section: model space as it was, then the new paper space's entities.
  std::unordered_set<std::uint32_t> leaving;
  // Erased ones too: one unerased later belongs where its block is written.
  for (ObjectId id : outgoing->entities_with_erased())
    leaving.insert(id.serial());
  std::erase_if(entities_section_, [&](ObjectId id) { return leaving.contains(id.serial()); });
  for (ObjectId id : incoming->entities_with_erased())
    entities_section_.push_back(id);
  return Success{};
}

}  // namespace platform::cad

/*
 * Searches the graph in which blocks are nodes and live block references are edges, resolved by
 * block name through the block table. One search asks whether a new reference would close a cycle;
 * the other walks the whole table and lists the references that already do. Both keep their own
 * stack instead of recursing, so deep nesting cannot exhaust the call stack, and neither changes
 * the database.
 */
#include "platform/cad/db/block_cycles.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/cad/db/object_lookup.h"
#include "platform/cad/db/symbol_tables.h"

namespace platform::cad {

namespace {

// The live references of a block with the blocks they insert (missing blocks left out).
std::vector<std::pair<ObjectId, ObjectId>> references_in(const Database& db, ObjectId block) {
  std::vector<std::pair<ObjectId, ObjectId>> out;
  const auto* record = object_in_as<BlockTableRecord>(&db, block);
  if (record == nullptr)
    return out;
  SymbolTable* blocks = block_table_of(db);
  for (ObjectId id : record->live_entities()) {
    const auto* entity = object_in_as<Entity>(&db, id);
    const std::optional<std::string> name =
        entity != nullptr ? entity->inserted_block_name() : std::nullopt;
    if (!name)
      continue;
    // Without a block table, or when the name is not found, the id is null and the reference is
    // dropped: it leads nowhere, so it cannot be part of a cycle.
    ObjectId inserted = blocks != nullptr ? blocks->get_at(*name) : ObjectId{};
    if (!inserted.is_null())
      out.emplace_back(id, inserted);
  }
  return out;
}

}  // namespace

bool reference_would_cycle(const Database& db, ObjectId owner, ObjectId inserted) {
  if (owner.is_null() || inserted.is_null())
    return false;
  // Walks down from the inserted block looking for the owner. If A holds B, placing A in B starts
  // at A, reaches B, which is the owner, and returns true.
  std::vector<ObjectId> pending{inserted};
  std::unordered_map<std::uint32_t, bool> seen;
  while (!pending.empty()) {
    ObjectId block = pending.back();
    pending.pop_back();
    if (block == owner)
      return true;
    // A block is expanded once, however many references lead to it. This also ends the walk when
    // the drawing already holds a cycle elsewhere.
    if (!seen.emplace(block.serial(), true).second)
      continue;
    for (const auto& [reference, next] : references_in(db, block))
      pending.push_back(next);
  }
  return false;
}

std::vector<ObjectId> references_closing_cycles(const Database& db) {
  std::vector<ObjectId> closing;
  SymbolTable* blocks = block_table_of(db);
  if (blocks == nullptr)
    return closing;
  // A block without a mark has not been reached yet. kOnPath means it is still open on the current
  // path; kDone means everything below it has been followed.
  enum class Mark { kOnPath, kDone };
  std::unordered_map<std::uint32_t, Mark> marks;
  // Depth first without recursion: a frame is a block and its references still to follow.
  struct Frame {
    ObjectId block;
    std::vector<std::pair<ObjectId, ObjectId>> references;
    size_t next = 0;
  };
  for (ObjectId root : blocks->records()) {
    if (marks.contains(root.serial()))
      continue;
    std::vector<Frame> path;
    path.push_back({root, references_in(db, root)});
    marks[root.serial()] = Mark::kOnPath;
    while (!path.empty()) {
      Frame& top = path.back();
      if (top.next == top.references.size()) {
        marks[top.block.serial()] = Mark::kDone;
        path.pop_back();
        continue;
      }
      // The pair is copied and the index advanced before the push below, which may reallocate the
      // path and leave `top` dangling.
      const auto [reference, inserted] = top.references[top.next++];
      auto mark = marks.find(inserted.serial());
      if (mark == marks.end()) {
        marks[inserted.serial()] = Mark::kOnPath;
        path.push_back({inserted, references_in(db, inserted)});
      } else if (mark->second == Mark::kOnPath) {
        // The inserted block is an ancestor on the path, or the block itself, so this reference
        // closes a cycle. One to a kDone block does not. If A and B hold four references to each
        // other and A comes first, the four in B are listed and the four in A are not.
        closing.push_back(reference);
      }
    }
  }
  return closing;
}

}  // namespace platform::cad

/*
 * Finds the symbol table records that a list of entities depends on, following names and handles
 * until nothing new turns up. Names in an entity's tags are looked up in their tables, and each
 * record found for the first time is followed in turn, a block into its entities and a layer to
 * its linetype. The set of handles is both the result and what ends the recursion.
 */
#include "platform/cad/refs/symbol_uses.h"

#include <string>
#include <string_view>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"
#include "platform/cad/refs/deep_clone.h"

namespace platform::cad {

namespace {

class UseCollector {
 public:
  explicit UseCollector(const Database& db) : db_(db) {}

  void add_entity(ObjectId id) {
    const auto* entity = db_.object_as<Entity>(id);
    if (entity == nullptr || entity->is_erased())
      return;
    add_names_of(*entity);
    for (ObjectId sub : entity->sub_entities()) {
      if (const auto* part = db_.object_as<Entity>(sub))
        add_names_of(*part);
    }
  }

  std::unordered_set<std::uint64_t> take() { return std::move(used_); }

 private:
  void add_names_of(const Entity& entity) {
    // The marker holds until the next 100 tag, as a code means a symbol name only under certain
    // subclasses: 7 is a text style under AcDbText.
    std::string_view marker = kHead;
    for (const dxf::Tag& tag : entity.tags()) {
      if (tag.code == 100) {
        marker = tag.value;
        continue;
      }
      if (tag.code == 1001) {
        add_record("APPID", tag.value);
        continue;
      }
      for (const SymbolNameField& field : kEntityNameFields) {
        if (field.code == tag.code && field.marker == marker) {
          add_record(field.table, tag.value);
          break;
        }
      }
    }
  }

  void add_record(std::string_view table_name, std::string_view name) {
    const SymbolTable* table = db_.symbol_table(table_name);
    if (table == nullptr || name.empty())
      return;
    add_record_id(table->get_at(name));
  }

  void add_record_id(ObjectId id) {
    const auto* record = db_.object_as<SymbolTableRecord>(id);
    // The handle goes in before the record is followed, so blocks that lead back to each other
    // stop here on the second visit.
    if (record == nullptr || record->is_erased() || !used_.insert(record->handle().value).second)
      return;
    if (const auto* block = dynamic_cast<const BlockTableRecord*>(record)) {
      for (ObjectId inner : block->live_entities())
        add_entity(inner);
    } else if (const auto* layer = dynamic_cast<const LayerTableRecord*>(record)) {
      add_record("LTYPE", layer->linetype());
    } else if (record->dxf_name() == "LTYPE" || record->dxf_name() == "DIMSTYLE") {
      // Shapes and texts of a linetype, text style and arrow blocks of a dimension style.
      for (const dxf::Tag& tag : record->tags()) {
        // These tags hold handles as text, not names, so they bypass the lookup by name.
        if (tag.code >= 340 && tag.code <= 349)
          add_record_id(db_.lookup(Handle{dxf::parse_handle(tag.value).value_or(0)}));
      }
    }
  }

  const Database& db_;
  std::unordered_set<std::uint64_t> used_;
};

}  // namespace

std::unordered_set<std::uint64_t> records_used_by(const Database& db,
                                                  const std::vector<ObjectId>& entities) {
  UseCollector collector(db);
  for (ObjectId id : entities)
    collector.add_entity(id);
  return collector.take();
}

}  // namespace platform::cad

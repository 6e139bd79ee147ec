#include "compare/engine/record_names.h"

#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"

namespace cad = platform::cad;

namespace {

void ReadNames(const cad::Database& db, const cad::SymbolTable* table,
               std::map<std::string, std::string, platform::text::IgnoreCaseLess>& names) {
  if (table == nullptr)
    return;
  for (cad::ObjectId id : table->records()) {
    const auto* record = db.object_as<cad::SymbolTableRecord>(id);
    if (record != nullptr && !record->is_erased()) {
      std::string name = record->name();
      names.emplace(name, name);  // the first of names equal but for case wins, as get_at
    }
  }
}

std::string FromTable(const cad::Entity& entity, const cad::SymbolTable* table,
                      std::string written) {
  const cad::Database* db = entity.database();
  if (db == nullptr || table == nullptr)
    return written;
  const auto* record = db->object_as<cad::SymbolTableRecord>(table->get_at(written));
  return record != nullptr ? record->name() : written;
}

}  // namespace

RecordNames::RecordNames(const cad::Database& db) {
  ReadNames(db, db.layer_table(), m_layers);
  ReadNames(db, db.linetype_table(), m_linetypes);
}

std::string RecordNames::Resolve(const NameMap& names, std::string written) {
  auto found = names.find(written);
  return found != names.end() ? found->second : written;
}

std::string RecordNames::LayerOf(const cad::Entity& entity) const {
  return Resolve(m_layers, entity.layer());
}

std::string RecordNames::LinetypeOf(const cad::Entity& entity) const {
  return Resolve(m_linetypes, entity.linetype());
}

std::string ResolvedLayerName(const cad::Entity& entity) {
  const cad::Database* db = entity.database();
  return FromTable(entity, db != nullptr ? db->layer_table() : nullptr, entity.layer());
}

std::string ResolvedLinetypeName(const cad::Entity& entity) {
  const cad::Database* db = entity.database();
  return FromTable(entity, db != nullptr ? db->linetype_table() : nullptr, entity.linetype());
}

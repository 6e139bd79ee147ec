#include "compare/engine/record_names.h"

#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"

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

// The first `code` tag of the entity's AcDbEntity subclasses, as Entity::layer() and
// linetype() read it, found by a walk over the tags: the compare asks this of every entity
// once, and a typed read would first build the entity's index of parsed tags.
std::string_view WrittenText(const cad::Entity& entity, int code, std::string_view fallback) {
  constexpr int kSubclassMarker = 100;
  constexpr int kXdataStart = 1001;
  bool inEntity = false;
  const size_t count = entity.tag_count();
  for (size_t i = 0; i < count; ++i) {
    const int tagCode = entity.tag_code(i);
    if (tagCode == kXdataStart)
      break;
    if (tagCode == kSubclassMarker)
      inEntity = entity.tag_value(i) == cad::kAcDbEntity;
    else if (inEntity && tagCode == code)
      return entity.tag_value(i);
  }
  return fallback;
}

}  // namespace

RecordNames::RecordNames(const cad::Database& db) {
  ReadNames(db, db.layer_table(), m_layers);
  ReadNames(db, db.linetype_table(), m_linetypes);
}

std::string_view RecordNames::Resolve(const NameMap& names, std::string_view written) {
  auto found = names.find(written);
  return found != names.end() ? std::string_view(found->second) : written;
}

std::string_view RecordNames::LayerOf(const cad::Entity& entity) const {
  return Resolve(m_layers, WrittenText(entity, 8, "0"));
}

std::string_view RecordNames::LinetypeOf(const cad::Entity& entity) const {
  return Resolve(m_linetypes, WrittenText(entity, 6, "BYLAYER"));
}

bool RecordNames::ResolveAlike(const RecordNames& names1, const RecordNames& names2) {
  // The same record names, spelt alike: a text then names the same spelling in both, or
  // names none in both and stays itself.
  return names1.m_layers == names2.m_layers && names1.m_linetypes == names2.m_linetypes;
}

std::string ResolvedLayerName(const cad::Entity& entity) {
  const cad::Database* db = entity.database();
  return FromTable(entity, db != nullptr ? db->layer_table() : nullptr, entity.layer());
}

std::string ResolvedLinetypeName(const cad::Entity& entity) {
  const cad::Database* db = entity.database();
  return FromTable(entity, db != nullptr ? db->linetype_table() : nullptr, entity.linetype());
}

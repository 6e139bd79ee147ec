/*
 * Turns a record's place and type name into a new object. Both entry points, one for heap objects
 * and one for objects in a tag store, wrap the tags in a RecordTags and meet in one switch, which
 * looks the name up in a table of makers for that place. The tags serve only to choose the class
 * here; new_entity alone also puts them into the object.
 */
#include "platform/cad/db/object_factory.h"

#include <string>
#include <unordered_map>

#include "platform/cad/db/objects.h"
#include "platform/cad/db/symbol_tables.h"

namespace platform::cad {

namespace {

using Maker = DbObject* (*)(ObjectRoom);

// The entities the database itself makes: a block's begin and end, and the end of a
// sequence, which has nothing of its own.
const std::unordered_map<std::string_view, Maker>& own_entity_makers() {
  // Built on the first call. The keys are views, which is sound because they point at string
  // literals that last as long as the program.
  static const std::unordered_map<std::string_view, Maker> makers = {
      {"BLOCK", &make_in<BlockBegin>},
      {"ENDBLK", &make_in<BlockEnd>},
      {"SEQEND", &make_in<Entity>},
  };
  return makers;
}

const std::unordered_map<std::string_view, Maker>& record_makers() {
  static const std::unordered_map<std::string_view, Maker> makers = {
      {"LAYER", &make_in<LayerTableRecord>},
      {"STYLE", &make_in<TextStyleTableRecord>},
      {"LTYPE", &make_in<LinetypeTableRecord>},
      {"BLOCK_RECORD", &make_in<BlockTableRecord>},
  };
  return makers;
}

const std::unordered_map<std::string_view, Maker>& object_makers() {
  static const std::unordered_map<std::string_view, Maker> makers = {
      {"DICTIONARY", &make_in<Dictionary>},
      {"ACDBDICTIONARYWDFLT", &make_in<DictionaryWithDefault>},
      {"XRECORD", &make_in<Xrecord>},
      {"LAYOUT", &make_in<Layout>},
      {"PLOTSETTINGS", &make_in<PlotSettings>},
  };
  return makers;
}

DbObject* create_object_of(RecordPlace place, std::string_view dxf_name, const RecordTags& tags,
                           ObjectRoom room) {
  switch (place) {
    case RecordPlace::kTableHead:
      return make_in<SymbolTable>(room);
    case RecordPlace::kTableRecord: {
      auto found = record_makers().find(dxf_name);
      return found != record_makers().end() ? found->second(room)
                                            : make_in<SymbolTableRecord>(room);
    }
    case RecordPlace::kEntity: {
      auto own = own_entity_makers().find(dxf_name);
      if (own != own_entity_makers().end())
        return own->second(room);
      // The tags go along because one type name may cover several classes. An unregistered name
      // gets the unmodelled maker, so that has to be set before this call.
      return entity_kinds().find(dxf_name)(tags, room);
    }
    case RecordPlace::kObject: {
      auto found = object_makers().find(dxf_name);
      return found != object_makers().end() ? found->second(room) : make_in<DbObject>(room);
    }
  }
  // Reached only by a value outside the four enumerators.
  return make_in<DbObject>(room);
}

}  // namespace

bool RecordTags::has_marker(std::string_view marker) const {
  for (size_t i = 0; i < size(); ++i) {
    int tag_code = code(i);
    if (tag_code == 100 && value(i) == marker)
      return true;
    // Extended data starts at the first 1001, so a later 100 is not a subclass marker: in 100 A,
    // 1001 X, 100 B only A is found.
    if (tag_code == 1001)
      break;
  }
  return false;
}

EntityMaker EntityKinds::find(std::string_view dxf_name) const {
  auto found = makers_.find(dxf_name);
  return found != makers_.end() ? found->second : unmodelled_;
}

std::unique_ptr<DbObject> create_object(RecordPlace place, std::string_view dxf_name,
                                        const std::vector<dxf::Tag>& tags) {
  // An empty ObjectRoom means plain new, which is what lets the unique_ptr delete the object.
  return std::unique_ptr<DbObject>(
      create_object_of(place, dxf_name, RecordTags(tags), ObjectRoom{}));
}

DbObject* create_object_in(TagStore& store, RecordPlace place, std::string_view dxf_name,
                           const StoredTag* tags, size_t count) {
  return create_object_of(place, dxf_name, RecordTags(tags, count), ObjectRoom{&store});
}

std::unique_ptr<Entity> new_entity(std::string_view dxf_name, std::vector<dxf::Tag> tags) {
  // The tags are only borrowed for choosing the class, so this has to come before they are moved
  // into the entity.
  std::unique_ptr<DbObject> object = create_object(RecordPlace::kEntity, dxf_name, tags);
  // The cast is unchecked: each maker registered for an entity type must make a class derived from
  // Entity.
  std::unique_ptr<Entity> entity(static_cast<Entity*>(object.release()));
  entity->attach(ObjectId{}, Handle{}, std::string(dxf_name));
  entity->mutable_tags() = std::move(tags);
  return entity;
}

}  // namespace platform::cad

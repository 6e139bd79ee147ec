// Picks the class of a DXF record from its type and, where one type name covers several
// classes (DIMENSION, INSERT, POLYLINE), from the subclass markers in its tags. Types no
// class models become plain entities or objects that keep their tags.
//
// The database's own kinds (tables, records, objects, block begin and end) are chosen here;
// the other entity kinds are the entities folder's: each of its files of kinds has one
// register function that adds them to an EntityKinds (entities/entity_kinds.h), and
// entity_kinds() calls each from a list kept by hand (entities/entity_kinds.cpp).
#pragma once

#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cad/db/db_object.h"

namespace platform::cad {

enum class RecordPlace { kTableHead, kTableRecord, kEntity, kObject };

std::unique_ptr<DbObject> create_object(RecordPlace place, std::string_view dxf_name,
                                        const std::vector<dxf::Tag>& tags);
// The same for tags of a tag store (the DXF reader's), made in the store's memory (marked
// is_in_store(): only its destructor is to be run).
DbObject* create_object_in(TagStore& store, RecordPlace place, std::string_view dxf_name,
                           const StoredTag* tags, size_t count);

class Entity;

// A new entity of type `dxf_name` whose tags are `tags` (its subclasses, from the AcDbEntity
// marker on), for Database::append_entity, which gives it its handle and owner.
std::unique_ptr<Entity> new_entity(std::string_view dxf_name, std::vector<dxf::Tag> tags);

// Where a new object's memory comes from: the heap, or a tag store whose database owns it.
struct ObjectRoom {
  TagStore* store = nullptr;
};

// The tags of a record, owned or stored, as a kind's maker looks at them.
class RecordTags {
 public:
  explicit RecordTags(const std::vector<dxf::Tag>& tags)
      : owned_(tags.data()), count_(tags.size()) {}
  RecordTags(const StoredTag* tags, size_t count) : stored_(tags), count_(count) {}
  size_t size() const { return count_; }
  int code(size_t i) const { return owned_ != nullptr ? owned_[i].code : stored_[i].code; }
  std::string_view value(size_t i) const {
    return owned_ != nullptr ? std::string_view(owned_[i].value) : stored_[i].value();
  }
  // Whether a subclass marker (group 100) before the extended data is `marker`.
  bool has_marker(std::string_view marker) const;

 private:
  const dxf::Tag* owned_ = nullptr;
  const StoredTag* stored_ = nullptr;
  size_t count_ = 0;
};

// A new object of class T in `room`.
template <class T>
DbObject* make_in(ObjectRoom room) {
  if (room.store == nullptr)
    return new T();
  DbObject* made = new (room.store->allocate(sizeof(T), alignof(T))) T();
  made->set_in_store();
  return made;
}

// The object of an entity record of one type, its class chosen from the tags where the
// type covers several.
using EntityMaker = DbObject* (*)(const RecordTags& tags, ObjectRoom room);

template <class T>
DbObject* make_entity(const RecordTags&, ObjectRoom room) {
  return make_in<T>(room);
}

// The entity kinds by DXF type, and the kind of a type none of them models.
class EntityKinds {
 public:
  template <class T>
  void add(std::string_view dxf_name) {
    add(dxf_name, &make_entity<T>);
  }
  void add(std::string_view dxf_name, EntityMaker maker) { makers_[dxf_name] = maker; }
  void set_unmodelled(EntityMaker maker) { unmodelled_ = maker; }
  // The maker of `dxf_name`, the unmodelled kind's for a type no kind registered.
  EntityMaker find(std::string_view dxf_name) const;

 private:
  std::unordered_map<std::string_view, EntityMaker> makers_;
  EntityMaker unmodelled_ = nullptr;
};

// Every entity kind, gathered once from the files that hold them (entities/entity_kinds.cpp).
const EntityKinds& entity_kinds();

}  // namespace platform::cad

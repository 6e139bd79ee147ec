// Picks the class of a DXF record from its type and, where one type name covers several
// classes (DIMENSION, INSERT, POLYLINE), from the subclass markers in its tags. Types no
// class models become plain entities or objects that keep their tags.
#pragma once

#include <memory>
#include <string_view>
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

}  // namespace platform::cad

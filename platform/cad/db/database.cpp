/*
 * Holds the objects of one drawing and controls how they are reached, opened, changed and erased.
 * An ObjectId names a database and a 1-based place in the object list, and a handle is turned into
 * such an id through the handle index. Opening and closing keep a state on the object and a total
 * on the database, which must balance by the time it is destroyed. Changes to objects ask the
 * write guard first. Erasing only sets a mark, so places, pointers and handles keep their meaning
 * and an erase can be undone.
 */
#include "platform/cad/db/database.h"

#include <cstdio>
#include <system_error>
#include <unordered_set>

#include "platform/cad/base/status.h"
#include "platform/cad/db/block_cycles.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/object_lookup.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"

namespace platform::cad {

Database::Database() : store_(std::make_unique<TagStore>()) {}

std::filesystem::path Database::find_file(std::string_view name) const {
  // The finder's answer is final: an empty path from it does not lead on to the absolute-path
  // check below.
  if (file_finder_)
    return file_finder_(name);
  const std::filesystem::path given(name);
  std::error_code error;
  // The overload taking an error_code does not throw, so a path that cannot be examined just
  // counts as not found.
  return given.is_absolute() && std::filesystem::is_regular_file(given, error)
             ? given
             : std::filesystem::path();
}

Database::~Database() {
  // This only reports. The members are destroyed in any case, in reverse order of declaration, so
  // the objects go before the store that some of them live in.
  if (open_count_ != 0) {
    std::fprintf(stderr, "cad: a drawing database was deleted with %zu objects still open\n",
                 open_count_);
  }
}

// Const because it changes only the object's own open state and the mutable total. With two
// readers the first close leaves 1, the second 0, and a third fails.
Result<void> Database::close(ObjectId id) const {
  DbObject* any = object(id);
  if (any == nullptr || (any->open_readers() == 0 && !any->is_open_for_write())) {
    return Error{kStatusHandleNotFound, "the object is not open"};
  }
  // A writer is alone on the object, so there are no readers to keep and the state goes back to
  // closed.
  if (any->is_open_for_write()) {
    any->set_open_state(0, false);
  } else {
    any->set_open_state(any->open_readers() - 1, false);
  }
  --open_count_;
  return Success{};
}

// The write guard, the file finder and the line ending are left as they are.
void Database::clear() {
  // Must come before the store is replaced: objects placed in the store have their destructors run
  // here, while their memory still exists.
  objects_.clear();
  store_ = std::make_unique<TagStore>();
  by_handle_.clear();
  // Handle 0 is the null handle, so numbering starts at 1.
  next_handle_ = 1;
  header_.clear();
  raw_sections_.clear();
  section_order_.clear();
  tables_.clear();
  block_order_.clear();
  entities_section_.clear();
  objects_section_.clear();
  root_dictionary_ = {};
  read_notes_.clear();
}

// Checks first and repairs second: a refused drawing returns before any reference has been erased.
Result<void> Database::settle_after_read() {
  // Two records whose names differed only in bytes that are no characters of the code page
  // would read as one name and be saved as one: the file is refused rather than merged.
  for (ObjectId table_id : tables_) {
    const auto* table = object_as<SymbolTable>(table_id);
    if (table == nullptr)
      continue;
    std::unordered_set<std::string> names;
    for (ObjectId id : table->records()) {
      const auto* record = object_as<SymbolTableRecord>(id);
      if (record == nullptr || record->is_erased())
        continue;
      const std::string name = record->name();
      // Only names holding the replacement character are judged, since only there can two
      // different byte sequences have become the same text.
      if (name.find(text::kReplacementCharacter) == std::string::npos)
        continue;
      // Lower case matches how tables compare names. The second test also refuses a record whose
      // name leads the table to some other record.
      if (!names.insert(text::to_lower(name)).second || table->get_at(name) != id) {
        return Error{kStatusMalformedDxf,
                     "two " + table->table_name() + " records are named \"" + name +
                         "\" once bytes that are no characters of the drawing's code page "
                         "are read: the drawing is not opened, so that they do not become one"};
      }
    }
  }
  // The whole list is gathered before the first erase, so the search does not run over blocks that
  // are changing under it.
  const std::vector<ObjectId> closing = references_closing_cycles(*this);
  for (ObjectId id : closing) {
    const auto* reference = object_as<Entity>(id);
    const auto* owner =
        reference ? object_as<BlockTableRecord>(lookup(reference->owner_handle())) : nullptr;
    // Both names are read before the erase and fall back to empty text, so a note can be written
    // even when the owner is not found.
    const std::optional<std::string> inserted =
        reference ? reference->inserted_block_name() : std::nullopt;
    read_notes_.push_back("the reference to block \"" + inserted.value_or(std::string()) +
                          "\" in block \"" + (owner ? owner->name() : std::string()) +
                          "\" made the block insert itself and was taken out");
    erase(id).ok();  // it was found live just now
  }
  return Success{};
}

// Memory inside the store is not separately allocated, so such an object is only destroyed; the
// store frees the bytes later.
void Database::ObjectDeleter::operator()(DbObject* object) const {
  if (object->is_in_store())
    object->~DbObject();
  else
    delete object;
}

ObjectId Database::add_object(std::unique_ptr<DbObject> object, std::string dxf_name) {
  // Serials count from 1, which leaves 0 to mean "none" in the handle index. The first object gets
  // serial 1 and sits at objects_[0].
  ObjectId id(this, static_cast<std::uint32_t>(objects_.size() + 1));
  // The handle is still null here; the caller has to set it and enter it in the handle index, or
  // lookup will not find the object.
  object->attach(id, Handle{}, std::move(dxf_name));
  // The slot is made before ownership is released, so if growing the vector throws, the unique_ptr
  // still owns the object. The two pointer types have different deleters, which rules out a plain
  // move.
  objects_.emplace_back();
  objects_.back().reset(object.release());
  return id;
}

ObjectId Database::add_stored_object(DbObject* object, std::string dxf_name) {
  // The mark decides what ObjectDeleter does, so it has to be set before objects_ takes the
  // pointer.
  object->set_in_store();
  ObjectId id(this, static_cast<std::uint32_t>(objects_.size() + 1));
  object->attach(id, Handle{}, std::move(dxf_name));
  objects_.emplace_back();
  objects_.back().reset(object);
  return id;
}

DbObject* Database::object(ObjectId id) const {
  // With 5 objects the serials 1 to 5 pass and 6 gives null. An erased object is still returned;
  // callers that care must ask is_erased().
  if (id.database() != this || id.is_null() || id.serial() > objects_.size())
    return nullptr;
  return objects_[id.serial() - 1].get();
}

Error Database::wrong_type(ObjectId id) const {
  DbObject* any = object(id);
  return Error{kStatusWrongObjectType,
               "object " + (any ? any->handle().text() + " (" + any->dxf_name() + ")" : "?") +
                   " is not of the asked kind"};
}

Result<void> Database::check_write() const {
  if (write_guard_)
    return write_guard_();
  return Success{};
}

// The order of the checks decides which status a caller sees when several apply: guard, erased,
// locked layer, then open state. Nothing is changed until all have passed, so a refused open needs
// no close.
Result<DbObject*> Database::open_object(ObjectId id, OpenMode mode) const {
  DbObject* any = object(id);
  if (any == nullptr)
    return Error{kStatusHandleNotFound, "no such object in this drawing"};
  if (mode == OpenMode::kForWrite) {
    if (Result<void> allowed = check_write(); !allowed.ok())
      return allowed.error();
  }
  if (any->is_erased()) {
    return Error{kStatusWasErased, "object " + any->handle().text() + " is erased"};
  }
  if (mode == OpenMode::kForWrite) {
    // Layer locks concern entities and writing only. An entity naming a layer the table lacks
    // counts as unlocked.
    if (auto* entity = dynamic_cast<Entity*>(any)) {
      LayerTableRecord* on = layer(entity->layer());
      if (on != nullptr && on->is_locked()) {
        return Error{kStatusOnLockedLayer, "entity " + any->handle().text() +
                                               " is on locked layer \"" + entity->layer() + "\""};
      }
    }
  }
  // Applies to both modes: a writer keeps out readers and a second writer alike.
  if (any->is_open_for_write()) {
    return Error{kStatusWasOpenForWrite, "object " + any->handle().text() + " is open for write"};
  }
  if (mode == OpenMode::kForWrite && any->open_readers() > 0) {
    return Error{kStatusWasOpenForRead, "object " + any->handle().text() + " is open for read"};
  }
  // The reader count is known to be 0 here, so writing 0 loses nothing.
  if (mode == OpenMode::kForWrite) {
    any->set_open_state(0, true);
  } else {
    any->set_open_state(any->open_readers() + 1, false);
  }
  ++open_count_;
  return any;
}

ObjectId Database::lookup(Handle handle) const {
  if (handle.is_null())
    return {};
  std::uint32_t serial = by_handle_.find(handle.value);
  if (serial == 0)
    return {};
  // ObjectId stores a non-const database pointer, hence the cast in a const method.
  return ObjectId(const_cast<Database*>(this), serial);
}

// Accepts a null database, so that callers holding an object without one need no test of their
// own.
DbObject* object_in(const Database* db, ObjectId id) {
  return db != nullptr ? db->object(id) : nullptr;
}

ObjectId lookup_in(const Database* db, Handle handle) {
  return db != nullptr ? db->lookup(handle) : ObjectId{};
}

SymbolTable* block_table_of(const Database& db) {
  return db.block_table();
}

// Text that is no handle and a handle nobody has give different statuses. The handle of an erased
// object is still found, because erasing leaves the index alone.
Result<ObjectId> Database::get_object_id(std::string_view handle_text) const {
  std::optional<Handle> handle = Handle::from_text(handle_text);
  if (!handle) {
    return Error{kStatusInvalidInput, "\"" + std::string(handle_text) + "\" is not a handle"};
  }
  ObjectId id = lookup(*handle);
  if (id.is_null()) {
    return Error{kStatusHandleNotFound, "no object has handle " + handle->text()};
  }
  return id;
}

Result<void> Database::erase(ObjectId id) {
  if (Result<void> allowed = check_write(); !allowed.ok())
    return allowed;
  DbObject* any = object(id);
  if (any == nullptr)
    return Error{kStatusHandleNotFound, "no such object in this drawing"};
  if (any->is_erased())
    return Error{kStatusWasErased, "object " + any->handle().text() + " is erased"};
  any->set_erased(true);
  // Its extension dictionary and what that holds go with it: saved without their owner they
  // would be a broken drawing.
  std::vector<ObjectId> owned{any->extension_dictionary()};
  // A work list instead of recursion. A null or unknown id gives no object and is skipped, and
  // each object is marked before its entries are pushed, so dictionaries that refer to each other
  // still come to an end.
  while (!owned.empty()) {
    DbObject* next = object(owned.back());
    owned.pop_back();
    if (next == nullptr || next->is_erased())
      continue;
    next->set_erased(true);
    if (auto* dictionary = dynamic_cast<Dictionary*>(next)) {
      for (const Dictionary::Entry& entry : dictionary->entries())
        owned.push_back(lookup(entry.handle));
    }
  }
  // Sub-entities and the SEQEND have no meaning without their parent, so they are marked along
  // with it.
  if (auto* entity = dynamic_cast<Entity*>(any)) {
    for (ObjectId sub : entity->sub_entities()) {
      if (DbObject* o = object(sub))
        o->set_erased(true);
    }
    if (DbObject* o = object(entity->seqend()))
      o->set_erased(true);
    // The owning block is told last, once the marks it may look at are set.
    if (auto* block = object_as<BlockTableRecord>(entity->owner_id()))
      block->note_erased();
  }
  return Success{};
}

Result<void> Database::unerase(ObjectId id) {
  if (Result<void> allowed = check_write(); !allowed.ok())
    return allowed;
  DbObject* any = object(id);
  if (any == nullptr)
    return Error{kStatusHandleNotFound, "no such object in this drawing"};
  // There is no test for an erased mark, so calling this on a live object also succeeds.
  any->set_erased(false);
  if (dynamic_cast<Entity*>(any) != nullptr) {
    if (auto* block = object_as<BlockTableRecord>(any->owner_id()))
      block->note_unerased(id);
  }
  return Success{};
}

Result<ObjectId> Database::append_entity(std::unique_ptr<Entity> entity, ObjectId block) {
  if (Result<void> allowed = check_write(); !allowed.ok())
    return allowed.error();
  if (block.is_null())
    block = model_space_id();
  // Also catches a drawing without a model space, where the default block id stays null.
  auto* record = object_as<BlockTableRecord>(block);
  if (record == nullptr)
    return Error{kStatusWrongObjectType, "the owner is not a block"};
  // The entity can refuse here, before it takes a place in the list or uses up a handle.
  ATELION_RETURN_IF_ERROR(entity->prepare_append(*this, block));
  std::string name = entity->dxf_name();
  std::vector<dxf::Tag>& tags = entity->mutable_tags();
  // The head: the handle first, then the owner.
  std::erase_if(tags, [](const dxf::Tag& t) { return t.code == 330; });
  // The owner is named by handle, as the file stores it, and replaces whatever owner the tags
  // carried before.
  tags.insert(tags.begin(), dxf::handle_tag(330, record->handle().value));
  // The plain pointer is taken now because the unique_ptr is empty after the next line.
  DbObject* raw = entity.get();
  ObjectId id = add_object(std::move(entity), name);
  // The handle has to go both onto the object and into the index; one without the other would make
  // handle() and lookup() disagree.
  Handle handle{next_handle_++};
  raw->set_handle(handle);
  by_handle_.insert(handle.value, id.serial());
  record->append_entity(id);
  // Only model space and the active paper space have their entities in the ENTITIES section. A
  // block named "*Paper_Space0" does not match and keeps them in its own BLOCKS entry.
  if (record->is_model_space() || text::equals_ignore_case(record->name(), "*Paper_Space")) {
    entities_section_.push_back(id);
  }
  auto* parent = static_cast<Entity*>(raw);
  std::vector<std::unique_ptr<Entity>> subs = parent->take_pending_sub_entities();
  if (subs.empty())
    return id;
  // Sub-entities follow their parent, owned by it, and a SEQEND closes them.
  subs.push_back(new_entity("SEQEND", {{100, "AcDbEntity"}, {8, parent->layer()}}));
  // With two attributes subs holds three items: indexes 0 and 1 become sub-entities and index 2
  // the SEQEND. If the parent got handle N, they get N+1, N+2 and N+3.
  for (size_t i = 0; i < subs.size(); ++i) {
    std::unique_ptr<Entity>& sub = subs[i];
    std::string sub_name = sub->dxf_name();
    std::vector<dxf::Tag>& sub_tags = sub->mutable_tags();
    std::erase_if(sub_tags, [](const dxf::Tag& t) { return t.code == 330; });
    // The owner is the parent entity, not the block, and the sub-entities are not added to the
    // block's own list.
    sub_tags.insert(sub_tags.begin(), dxf::handle_tag(330, handle.value));
    DbObject* sub_raw = sub.get();
    ObjectId sub_id = add_object(std::move(sub), sub_name);
    Handle sub_handle{next_handle_++};
    sub_raw->set_handle(sub_handle);
    by_handle_.insert(sub_handle.value, sub_id.serial());
    if (i + 1 == subs.size()) {
      parent->set_seqend(sub_id);
    } else {
      parent->add_sub_entity(sub_id);
    }
  }
  // Group 66 tells a reader that attributes follow the INSERT. It belongs in the reference's own
  // subclass, whose name differs for a multiple insert.
  if (parent->dxf_name() == "INSERT") {
    std::string_view marker =
        parent->has_subclass("AcDbMInsertBlock") ? "AcDbMInsertBlock" : "AcDbBlockReference";
    parent->set_integer(marker, 66, 1);
  }
  return id;
}

// Names match exactly, including case and the "$". The pointer goes into header_, so adding a
// variable may invalidate it.
const HeaderVariable* Database::header_variable(std::string_view name) const {
  for (const HeaderVariable& var : header_) {
    if (var.name == name)
      return &var;
  }
  return nullptr;
}

std::string Database::header_text(std::string_view name, std::string_view fallback) const {
  const HeaderVariable* var = header_variable(name);
  return var && !var->values.empty() ? var->values.front().value : std::string(fallback);
}

// The fallback also covers a value that does not parse as a number.
double Database::header_real(std::string_view name, double fallback) const {
  const HeaderVariable* var = header_variable(name);
  if (!var || var->values.empty())
    return fallback;
  return dxf::parse_real(var->values.front().value).value_or(fallback);
}

std::int64_t Database::header_integer(std::string_view name, std::int64_t fallback) const {
  const HeaderVariable* var = header_variable(name);
  if (!var || var->values.empty())
    return fallback;
  return dxf::parse_integer(var->values.front().value).value_or(fallback);
}

// The fallback stands in for the whole point, only when the variable is missing or has no tags. A
// single coordinate that does not parse becomes 0.
Point3d Database::header_point(std::string_view name, const Point3d& fallback) const {
  const HeaderVariable* var = header_variable(name);
  if (!var || var->values.empty())
    return fallback;
  Point3d p;
  for (const dxf::Tag& tag : var->values) {
    double v = dxf::parse_real(tag.value).value_or(0);
    if (tag.code == 10)
      p.x = v;
    else if (tag.code == 20)
      p.y = v;
    else if (tag.code == 30)
      p.z = v;
  }
  return p;
}

// An existing variable keeps its place in the header order; a new one goes last.
void Database::set_header_variable(std::string_view name, std::vector<dxf::Tag> values) {
  for (HeaderVariable& var : header_) {
    if (var.name == name) {
      var.values = std::move(values);
      return;
    }
  }
  header_.push_back(HeaderVariable{std::string(name), std::move(values)});
}

SymbolTable* Database::symbol_table(std::string_view table_name) const {
  for (ObjectId id : tables_) {
    auto* table = object_as<SymbolTable>(id);
    if (table != nullptr && table->table_name() == table_name)
      return table;
  }
  return nullptr;
}

ObjectId Database::model_space_id() const {
  SymbolTable* blocks = block_table();
  return blocks ? blocks->get_at("*Model_Space") : ObjectId{};
}

ObjectId Database::paper_space_id() const {
  SymbolTable* blocks = block_table();
  return blocks ? blocks->get_at("*Paper_Space") : ObjectId{};
}

// Null when there is no layer table or no such layer.
LayerTableRecord* Database::layer(std::string_view name) const {
  SymbolTable* layers = layer_table();
  return layers ? object_as<LayerTableRecord>(layers->get_at(name)) : nullptr;
}

// Walks from the root dictionary to ACAD_LAYOUT to its entries. A missing step gives an empty
// list, and entries that are not Layout objects are dropped.
std::vector<ObjectId> Database::layouts() const {
  std::vector<ObjectId> ids;
  auto* root = object_as<Dictionary>(root_dictionary_);
  if (root == nullptr)
    return ids;
  auto* layout_dictionary = object_as<Dictionary>(root->get_at("ACAD_LAYOUT"));
  if (layout_dictionary == nullptr)
    return ids;
  for (const Dictionary::Entry& entry : layout_dictionary->entries()) {
    ObjectId id = lookup(entry.handle);
    if (object_as<Layout>(id) != nullptr)
      ids.push_back(id);
  }
  return ids;
}

}  // namespace platform::cad

/*
 * Copies records, blocks and entities between databases in two passes. The first copies tags as
 * they are under new handles, noting in handles_ which target handle stands for which source
 * handle and in names_ which symbol names changed. The second, finish, rewrites the copies from
 * both maps, so a copy may refer to something copied after it. The merges and copy_entities
 * therefore run first and finish last; until then the copies still hold source handles. The
 * renaming helper also serves rename_symbol_uses, which works within one database.
 */
#include "platform/cad/refs/deep_clone.h"

#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/entities/entity.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

// Block records are left out because merge_blocks copies them together with their contents.
constexpr const char* kMergedTables[] = {"APPID", "LTYPE", "LAYER", "STYLE", "DIMSTYLE"};

// Pointers a copy may lose without harm when what they point at was not copied: plot
// style, material, visual style.
bool is_optional_pointer(int code) {
  return code == 390 || code == 347 || code == 348;
}

// Joins table and name so that a layer and a style of the same name stay apart, and ignores case
// in the name: "Parts" and "PARTS" in LAYER give one key. The table name is used as spelled.
std::string name_key(std::string_view table, std::string_view name) {
  return std::string(table) + "\n" + text::to_upper(name);
}

std::string mapped_name(const std::unordered_map<std::string, std::string>& names,
                        std::string_view table, const std::string& name) {
  auto found = names.find(name_key(table, name));
  return found == names.end() ? name : found->second;
}

// Renames the symbol names an object holds (entities by kEntityNameFields, a layer's
// linetype).
void rename_names(DbObject& object, const std::unordered_map<std::string, std::string>& names);

}  // namespace

DatabaseCloner::DatabaseCloner(const Database& from, Database& to, Renamer rename)
    : from_(from), to_(to), rename_(std::move(rename)) {
  // The tables and the layout blocks map to the target's own.
  for (ObjectId id : from_.tables()) {
    auto* table = from_.object_as<SymbolTable>(id);
    // A table that the target lacks gets no entry, and pointers to it are then treated as pointers
    // to something not copied.
    if (SymbolTable* own = table ? to_.symbol_table(table->table_name()) : nullptr)
      handles_[table->handle().value] = own->handle().value;
  }
  // With the root dictionary mapped, pointers to it lead to the target's own, and
  // copy_extension_dictionary does not copy it, since it skips whatever handles_ already holds.
  if (DbObject* root = from_.object(from_.named_objects_dictionary())) {
    if (DbObject* own = to_.object(to_.named_objects_dictionary()))
      handles_[root->handle().value] = own->handle().value;
  }
}

// Answers from what the merges have noted so far; a name that was not changed comes back as given.
std::string DatabaseCloner::target_name(std::string_view table, const std::string& name) const {
  auto found = names_.find(name_key(table, name));
  return found == names_.end() ? name : found->second;
}

std::string DatabaseCloner::block_name(const std::string& source_name) const {
  return target_name("BLOCK_RECORD", source_name);
}

// The step behind all copies made here: creates the object, gives it the source's tags and a new
// handle, notes the pair in handles_ and queues the copy for finish. When one source is copied
// twice, handles_ leads to the later copy.
ObjectId DatabaseCloner::copy_record(const DbObject& source, std::string dxf_name,
                                     RecordPlace place) {
  std::unique_ptr<DbObject> copy = create_object(place, dxf_name, source.tags());
  copy->mutable_tags() = source.tags();
  ObjectId id = to_.add_with_new_handle(std::move(copy), std::move(dxf_name));
  handles_[source.handle().value] = to_.object(id)->handle().value;
  copies_.push_back(id);
  return id;
}

void DatabaseCloner::merge_symbols(int added_flags) {
  for (const char* table_name : kMergedTables) {
    SymbolTable* source_table = from_.symbol_table(table_name);
    SymbolTable* target_table = to_.symbol_table(table_name);
    if (source_table == nullptr || target_table == nullptr)
      continue;
    for (ObjectId id : source_table->records()) {
      auto* record = from_.object_as<SymbolTableRecord>(id);
      // Without a filter in only_, all live records pass.
      if (record == nullptr || record->is_erased() ||
          (only_ && !only_->contains(record->handle().value)))
        continue;
      std::string name = record->name();
      std::string wanted = rename_ ? rename_(table_name, name) : name;
      // Noted before the lookup, so that uses of the old name are changed even when the target
      // already has the wanted name and nothing is copied.
      if (wanted != name)
        names_[name_key(table_name, name)] = wanted;
      // The target's definition wins: no copy is made, and pointers to the source's record are
      // sent to the target's.
      if (ObjectId own = target_table->get_at(wanted); !own.is_null()) {
        handles_[record->handle().value] = to_.object(own)->handle().value;
        continue;
      }
      ObjectId copy_id = copy_record(*record, record->dxf_name(), RecordPlace::kTableRecord);
      auto* copy = to_.object_as<SymbolTableRecord>(copy_id);
      copy->set_name(wanted);
      if (added_flags != 0 && wanted != name)  // what keeps its name is no one's dependent
        copy->set_flags(copy->flags() | added_flags);
      target_table->add_record(copy_id);
    }
  }
}

std::string DatabaseCloner::free_anonymous_name(const std::string& source_name) {
  // "*D12" -> "*D<n>" with the first n the target does not hold.
  std::string prefix = source_name.substr(0, 2);
  // "*D12" gives the prefix "*D"; a name that is too short or has no letter in second place falls
  // back to "*U".
  if (prefix.size() < 2 || !std::isalpha(static_cast<unsigned char>(prefix[1])))
    prefix = "*U";
  SymbolTable* blocks = to_.block_table();
  // The counter is not moved past a name that is returned. The caller adds the block under it, and
  // the next search finds it taken; two calls with the same prefix and no block added between them
  // give the same name.
  for (;; ++next_anonymous_) {
    std::string candidate = prefix + std::to_string(next_anonymous_);
    if (blocks == nullptr || !blocks->has(candidate))
      return candidate;
  }
}

void DatabaseCloner::merge_blocks(int added_flags, bool loaded_content) {
  SymbolTable* target_blocks = to_.block_table();
  if (target_blocks == nullptr)
    return;
  // A nested block needs no special order: a reference to a block that is copied later is put
  // right in finish.
  for (ObjectId id : from_.block_order()) {
    auto* record = from_.object_as<BlockTableRecord>(id);
    if (record == nullptr || record->is_erased() || record->is_layout() ||
        record->is_from_external_reference() || record->block_begin() == nullptr ||
        (only_ && !only_->contains(record->handle().value))) {
      continue;
    }
    std::string name = record->name();
    std::string wanted;
    if (record->is_anonymous()) {
      // Equal anonymous names in two drawings say nothing about equal contents, so there is no
      // lookup in the target and a copy is made each time.
      wanted = free_anonymous_name(name);
    } else {
      wanted = rename_ ? rename_("BLOCK_RECORD", name) : name;
      if (ObjectId own = target_blocks->get_at(wanted); !own.is_null()) {
        handles_[record->handle().value] = to_.object(own)->handle().value;
        if (wanted != name)
          names_[name_key("BLOCK_RECORD", name)] = wanted;
        continue;
      }
    }
    if (wanted != name)
      names_[name_key("BLOCK_RECORD", name)] = wanted;
    ObjectId copy_id = copy_record(*record, record->dxf_name(), RecordPlace::kTableRecord);
    auto* copy = to_.object_as<BlockTableRecord>(copy_id);
    copy->set_name(wanted);
    copy->set_value(BlockTableRecord::kMarker, 340, "0");  // not a layout's block
    target_blocks->add_record(copy_id);
    ObjectId begin = copy_record(*record->block_begin(), "BLOCK", RecordPlace::kEntity);
    if (added_flags != 0) {
      auto* block_begin = to_.object_as<BlockBegin>(begin);
      block_begin->set_integer(BlockBegin::kMarker, 70, block_begin->block_flags() | added_flags);
    }
    ObjectId end = copy_record(*record->block_end(), "ENDBLK", RecordPlace::kEntity);
    copy->set_block_records(begin, end);
    copy->set_holds_loaded_xref_content(loaded_content);
    to_.block_order_.push_back(copy_id);
    // Copies one level only: a reference inside this block is just an entity here, and the block
    // it names has its own turn in the loop.
    copy_entities(record->live_entities(), copy_id);
  }
}

// Copies the entity's extension dictionary and the live objects reached through its entries, using
// a stack in place of recursion.
void DatabaseCloner::copy_extension_dictionary(const DbObject& source) {
  auto* dictionary = from_.object_as<Dictionary>(source.extension_dictionary());
  if (dictionary == nullptr || handles_.contains(dictionary->handle().value))
    return;
  std::vector<const DbObject*> pending{dictionary};
  while (!pending.empty()) {
    const DbObject* next = pending.back();
    pending.pop_back();
    // Tested again on leaving the stack, since two entries may have pushed the same object; this
    // also ends the walk when dictionaries refer to each other in a circle.
    if (handles_.contains(next->handle().value))
      continue;
    to_.objects_section_.push_back(copy_record(*next, next->dxf_name(), RecordPlace::kObject));
    if (auto* inner = dynamic_cast<const Dictionary*>(next)) {
      for (const Dictionary::Entry& entry : inner->entries()) {
        if (DbObject* owned = from_.object(from_.lookup(entry.handle));
            owned && !owned->is_erased())
          pending.push_back(owned);
      }
    }
  }
}

// Appends copies of the live entities to the block `into` in the order given and returns the ids
// of the top-level copies, without sub-entities. The result is empty when `into` is no block.
std::vector<ObjectId> DatabaseCloner::copy_entities(const std::vector<ObjectId>& ids,
                                                    ObjectId into) {
  std::vector<ObjectId> copies;
  auto* block = to_.object_as<BlockTableRecord>(into);
  if (block == nullptr)
    return copies;
  // DXF keeps the entities of model space and of the active paper space in the ENTITIES section,
  // so their copies are listed there as well as in the block.
  bool in_entities_section =
      block->is_model_space() || text::equals_ignore_case(block->name(), "*Paper_Space");
  for (ObjectId id : ids) {
    auto* entity = from_.object_as<Entity>(id);
    if (entity == nullptr || entity->is_erased())
      continue;
    // The source's owner maps to `into`, whatever block the entity came from.
    handles_[entity->owner_handle().value] = block->handle().value;
    ObjectId copy_id = copy_record(*entity, entity->dxf_name(), RecordPlace::kEntity);
    auto* copy = to_.object_as<Entity>(copy_id);
    block->append_entity(copy_id);
    if (in_entities_section)
      to_.entities_section_.push_back(copy_id);
    copy_extension_dictionary(*entity);
    // Sub-entities are attached to the copied entity and not appended to the block. An owner
    // handle that names the source entity already has its entry, as the entity was copied first.
    for (ObjectId sub_id : entity->sub_entities()) {
      if (auto* sub = from_.object_as<Entity>(sub_id)) {
        copy->add_sub_entity(copy_record(*sub, sub->dxf_name(), RecordPlace::kEntity));
        copy_extension_dictionary(*sub);
      }
    }
    if (auto* seqend = from_.object_as<Entity>(entity->seqend()))
      copy->set_seqend(copy_record(*seqend, "SEQEND", RecordPlace::kEntity));
    copies.push_back(copy_id);
  }
  return copies;
}

// Rebuilds the tags with their handles translated. If source 1F became 2A3, a pointer to 1F now
// reads 2A3. If 1F was not copied, the pointer is dropped in a reactor group or when optional, and
// elsewhere becomes 0 so that the tag keeps its place.
void DatabaseCloner::map_handles(DbObject& copy) {
  std::vector<dxf::Tag>& tags = copy.mutable_tags();
  // DXF holds a dimension style's own handle in group 105, where other records use 5.
  const int own_handle_code = copy.dxf_name() == "DIMSTYLE" ? 105 : 5;
  bool in_head = true;
  bool in_reactors = false;
  bool own_handle_seen = false;
  std::vector<dxf::Tag> mapped;
  mapped.reserve(tags.size());
  for (dxf::Tag& tag : tags) {
    // The head ends at the first subclass marker or at the xdata; beyond it, groups 102 and 5 get
    // no special treatment.
    if (tag.code == 100 || tag.code == 1001)
      in_head = false;
    if (in_head && tag.code == 102) {
      // Another group opened by 102 sets this to false, so a lost pointer in it is set to 0 and
      // not dropped.
      in_reactors = tag.value == "{ACAD_REACTORS";
      if (tag.value == "}")
        in_reactors = false;
    }
    // This handle already belongs to the target. Looked up among source handles, it could match an
    // unrelated entry and be replaced by a wrong one.
    if (tag.code == own_handle_code && in_head && !own_handle_seen) {
      own_handle_seen = true;  // the copy's own, given when it was added
      mapped.push_back(std::move(tag));
      continue;
    }
    if (dxf::value_type(tag.code) != dxf::ValueType::kHandle) {
      mapped.push_back(std::move(tag));
      continue;
    }
    std::uint64_t source = dxf::parse_handle(tag.value).value_or(0);
    auto found = handles_.find(source);
    if (found != handles_.end()) {
      tag.value = dxf::format_handle(found->second);
    } else if (source != 0) {
      if (in_reactors || is_optional_pointer(tag.code))
        continue;  // what it pointed at stayed behind
      tag.value = "0";
    }
    mapped.push_back(std::move(tag));
  }
  // A reactor group left empty goes too.
  for (size_t i = 0; i + 1 < mapped.size(); ++i) {
    // Opening and closing tags stand side by side only when nothing is left between them; a group
    // that kept one reactor stays.
    if (mapped[i].code == 102 && mapped[i].value == "{ACAD_REACTORS" && mapped[i + 1].code == 102 &&
        mapped[i + 1].value == "}") {
      mapped.erase(mapped.begin() + static_cast<std::ptrdiff_t>(i),
                   mapped.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  tags = std::move(mapped);
}

void DatabaseCloner::map_names(DbObject& copy) {
  if (!names_.empty())
    rename_names(copy, names_);
}

// Keys for rename_symbol_uses have to be built with this, as the lookup there joins and
// upper-cases in the same way.
std::string symbol_key(std::string_view table, std::string_view name) {
  return name_key(table, name);
}

// Changes the uses of renamed symbols in live entities and in the linetype of layers; the renamed
// records themselves are left to the caller.
void rename_symbol_uses(Database& db, const std::unordered_map<std::string, std::string>& renamed) {
  if (renamed.empty())
    return;
  for (size_t i = 0; i < db.object_count(); ++i) {
    DbObject* object = db.object(db.id_at(i));
    if (object != nullptr && !object->is_erased() &&
        (dynamic_cast<Entity*>(object) != nullptr || object->dxf_name() == "LAYER")) {
      rename_names(*object, renamed);
    }
  }
}

namespace {

void rename_names(DbObject& copy, const std::unordered_map<std::string, std::string>& names) {
  std::vector<dxf::Tag>& tags = copy.mutable_tags();
  if (dynamic_cast<Entity*>(&copy) != nullptr) {
    // A field is recognised by its code together with the subclass it stands in, since one code
    // can mean different things in different subclasses.
    std::string_view marker = kHead;
    for (dxf::Tag& tag : tags) {
      // Xdata runs to the end of the tags and belongs to applications, so text there is not
      // renamed even if it equals a symbol's name.
      if (tag.code == 1001)
        break;
      if (tag.code == 100) {
        marker = tag.value;
        continue;
      }
      for (const SymbolNameField& field : kEntityNameFields) {
        if (field.code == tag.code && field.marker == marker) {
          tag.value = mapped_name(names, field.table, tag.value);
          break;
        }
      }
    }
    return;
  }
  if (copy.dxf_name() == "LAYER") {
    if (const dxf::Tag* linetype = copy.find(LayerTableRecord::kMarker, 6))
      copy.set_value(LayerTableRecord::kMarker, 6, mapped_name(names, "LTYPE", linetype->value));
  }
}

}  // namespace

void DatabaseCloner::finish() {
  for (ObjectId id : copies_) {
    DbObject* copy = to_.object(id);
    map_handles(*copy);
    map_names(*copy);
  }
  // Emptied so that no copy is mapped twice: its handles are now the target's, and a second pass
  // would read them as source handles. The two maps stay for copies made later, which need another
  // call.
  copies_.clear();
}

}  // namespace platform::cad

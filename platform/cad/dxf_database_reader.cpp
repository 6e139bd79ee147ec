/*
 * Walks the tag list once with a single cursor, pos_, and fills the database section by section.
 * The run loop picks a reader by section name; the readers cut the tags into records, and
 * take_record turns each record into a database object and moves the cursor past it. Tag values
 * are moved out of the file on the way, so the walk cannot be repeated on the same tags. Owners
 * are looked up while reading, so block table records must be in the database before the blocks
 * and entities that name them. Handles are completed last, when all records are known.
 */
#include "platform/cad/dxf_database_reader.h"

#include "platform/cad/entity.h"
#include "platform/cad/objects.h"
#include "platform/cad/status.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

// An INSERT is followed by ATTRIBs and a SEQEND when its group 66 is 1.
bool attributes_follow(const Entity& insert) {
  for (const dxf::Tag& tag : insert.tags()) {
    // Extended data starts at group 1001; stopping there keeps a 66 behind it from being taken for
    // the INSERT's own flag.
    if (tag.code == 1001)
      break;
    if (tag.code == 66)
      return dxf::parse_integer(tag.value).value_or(0) == 1;
  }
  return false;
}

// The record types that shape the file; they never stand for an entity or an object.
bool is_structure_word(std::string_view type) {
  return type == "SECTION" || type == "EOF" || type == "TABLE" || type == "ENDTAB" ||
         type == "BLOCK" || type == "ENDBLK";
}

}  // namespace

// An index past the last tag still gets a line: a tag takes two lines, so with a last entry of 120
// the end of the file is reported as 122, and an empty file as 1.
Error DxfDatabaseReader::error_at(size_t index, const std::string& what) const {
  std::uint32_t line = index < file_.lines.size()
                           ? file_.lines[index]
                           : (file_.lines.empty() ? 1 : file_.lines.back() + 2);
  return Error{kStatusMalformedDxf, "malformed DXF, line " + std::to_string(line) + ": " + what};
}

bool DxfDatabaseReader::at_zero(std::string_view type) const {
  return !at_end() && file_.tags[pos_].code == 0 && file_.tags[pos_].value == type;
}

// Expects pos_ on a 0 tag, which it takes unchecked, and leaves the cursor alone. The tags up to
// the next 0 tag or the end of the file belong to the record, so a lone 0 tag at index 7 gives {7,
// 8}.
DxfDatabaseReader::Record DxfDatabaseReader::next_record() const {
  Record record{pos_, pos_ + 1};
  while (record.end < file_.tags.size() && file_.tags[record.end].code != 0)
    ++record.end;
  return record;
}

// Steps over the tag only when it matches; on an error the cursor stays, so the message points at
// the offending tag.
Result<void> DxfDatabaseReader::expect_zero(std::string_view type, std::string_view where) {
  if (at_end()) {
    return error_at(pos_, "the file ends inside " + std::string(where) + " (" + std::string(type) +
                              " expected); it may be truncated");
  }
  if (!at_zero(type)) {
    const dxf::Tag& tag = file_.tags[pos_];
    return error_at(pos_, std::string(type) + " expected in " + std::string(where) +
                              ", found group " + std::to_string(tag.code) + " \"" + tag.value +
                              "\"");
  }
  ++pos_;
  return Success{};
}

// Moves the record's tags into a new object and leaves pos_ on the next 0 tag or at the end. The
// leading 0 tag is only copied, so its type text stays readable in the file's tags.
ObjectId DxfDatabaseReader::take_record(RecordPlace place, Record record) {
  std::vector<dxf::Tag> tags(std::make_move_iterator(file_.tags.begin() + record.begin + 1),
                             std::make_move_iterator(file_.tags.begin() + record.end));
  std::string type = file_.tags[record.begin].value;
  std::unique_ptr<DbObject> object = create_object(place, type, tags);
  // DIMSTYLE records carry their handle in group 105; their group 5 has another meaning and must
  // not be read as one.
  int handle_code = type == "DIMSTYLE" ? 105 : 5;
  std::uint64_t handle = 0;
  for (const dxf::Tag& tag : tags) {
    // The handle stands before the first subclass marker (100); a 5 after it is data of the
    // subclass.
    if (tag.code == 100)
      break;
    if (tag.code == handle_code) {
      handle = dxf::parse_handle(tag.value).value_or(0);
      break;
    }
  }
  object->mutable_tags() = std::move(tags);
  DbObject* raw = object.get();
  ObjectId id = db_.add_object(std::move(object), std::move(type));
  // The first record with a handle keeps it. If a second one also says 2F, emplace fails and it
  // joins the records with a missing, zero or unreadable handle, which are numbered at the end.
  if (handle != 0 && db_.by_handle_.emplace(handle, id.serial()).second) {
    raw->attach(id, Handle{handle}, raw->dxf_name());
    highest_handle_ = std::max(highest_handle_, handle);
  } else {
    without_handle_.push_back(id.serial());
  }
  pos_ = record.end;
  return id;
}

Result<void> DxfDatabaseReader::run() {
  db_.line_ending_ = file_.line_ending;
  while (!at_end()) {
    if (file_.tags[pos_].code == 999) {  // comments between sections carry nothing
      ++pos_;
      continue;
    }
    // EOF ends the walk, and tags after it are ignored. A file that stops right after an ENDSEC
    // without an EOF is accepted too.
    if (at_zero("EOF"))
      break;
    Result<void> section = expect_zero("SECTION", "the file");
    if (!section.ok())
      return section;
    if (at_end() || file_.tags[pos_].code != 2) {
      return error_at(pos_, "a SECTION without its name (group 2)");
    }
    std::string name = file_.tags[pos_].value;
    bool modelled = name == "HEADER" || name == "TABLES" || name == "BLOCKS" ||
                    name == "ENTITIES" || name == "OBJECTS";
    // Only the modelled sections must be unique; an unmodelled name may come again and is kept as
    // a further raw section.
    if (modelled && !seen_sections_.insert(name).second) {
      return error_at(pos_, "a second " + name + " section");
    }
    ++pos_;
    Result<void> read = Success{};
    if (name == "HEADER") {
      // The count covers raw sections too, so any section read before HEADER is an error. The
      // cursor is already past the name, hence pos_ - 1.
      if (sections_read_ != 0)
        return error_at(pos_ - 1, "the HEADER section must come first");
      read = read_header();
    } else if (name == "TABLES") {
      read = read_tables();
    } else if (name == "BLOCKS") {
      read = read_blocks();
    } else if (name == "ENTITIES") {
      read = read_entities_section();
    } else if (name == "OBJECTS") {
      read = read_objects();
    } else {
      read = read_raw_section(name);
    }
    if (!read.ok())
      return read;
    ++sections_read_;
    Result<void> end = expect_zero("ENDSEC", "section " + name);
    if (!end.ok())
      return end;
  }
  // Must come after the loop: it needs the highest handle of all records and the $HANDSEED
  // variable.
  fix_handles();
  return Success{};
}

// Each group 9 opens a variable that takes the tags up to the next 9 or 0: $EXTMIN with groups 10,
// 20 and 30 becomes one variable with three values. Any 0 tag ends the reading, and the caller
// then checks that it is ENDSEC.
Result<void> DxfDatabaseReader::read_header() {
  db_.section_order_.push_back({Database::SectionKind::kHeader, 0});
  while (!at_end() && file_.tags[pos_].code != 0) {
    const dxf::Tag& tag = file_.tags[pos_];
    if (tag.code != 9) {
      return error_at(pos_, "a header variable name (group 9) expected, found group " +
                                std::to_string(tag.code));
    }
    HeaderVariable variable{tag.value, {}};
    ++pos_;
    while (!at_end() && file_.tags[pos_].code != 0 && file_.tags[pos_].code != 9) {
      variable.values.push_back(std::move(file_.tags[pos_]));
      ++pos_;
    }
    db_.header_.push_back(std::move(variable));
  }
  return Success{};
}

Result<void> DxfDatabaseReader::read_tables() {
  db_.section_order_.push_back({Database::SectionKind::kTables, 0});
  while (!at_end() && !at_zero("ENDSEC")) {
    if (!at_zero("TABLE")) {
      return error_at(pos_, "TABLE expected in section TABLES, found \"" + type_at(pos_) + "\"");
    }
    ObjectId table_id = take_record(RecordPlace::kTableHead, next_record());
    auto* table = db_.object_as<SymbolTable>(table_id);
    db_.tables_.push_back(table_id);
    while (!at_end() && !at_zero("ENDTAB")) {
      // Records must bear their table's name, as LAYER records do in table LAYER. This also
      // catches a missing ENDTAB, since the next TABLE or ENDSEC does not match.
      if (type_at(pos_) != table->table_name()) {
        return error_at(pos_, "ENDTAB expected after the records of table " + table->table_name() +
                                  ", found \"" + type_at(pos_) + "\"");
      }
      table->add_record(take_record(RecordPlace::kTableRecord, next_record()));
    }
    Result<void> end = expect_zero("ENDTAB", "table " + table->table_name());
    if (!end.ok())
      return end;
    // An ENDTAB carries no tags worth keeping.
    while (!at_end() && file_.tags[pos_].code != 0)
      ++pos_;
  }
  return Success{};
}

Result<void> DxfDatabaseReader::read_blocks() {
  db_.section_order_.push_back({Database::SectionKind::kBlocks, 0});
  SymbolTable* blocks = db_.block_table();
  while (!at_end() && !at_zero("ENDSEC")) {
    if (!at_zero("BLOCK")) {
      return error_at(pos_, "BLOCK expected in section BLOCKS, found \"" + type_at(pos_) + "\"");
    }
    // Kept for the messages below, because take_record moves pos_ past the BLOCK.
    size_t block_pos = pos_;
    ObjectId begin_id = take_record(RecordPlace::kEntity, next_record());
    auto* begin = db_.object_as<BlockBegin>(begin_id);
    auto* record = db_.object_as<BlockTableRecord>(begin->owner_id());
    // The owner handle is tried first; a BLOCK whose owner is no block table record is matched by
    // its name.
    if (record == nullptr && blocks != nullptr) {
      record = db_.object_as<BlockTableRecord>(blocks->get_at(begin->name()));
    }
    if (record == nullptr) {
      return error_at(block_pos, "block \"" + begin->name() + "\" has no block table record");
    }
    // Set at the end of an earlier pass, so a begin already there means that two BLOCKs resolve to
    // the same record.
    if (!record->block_begin_id().is_null()) {
      return error_at(block_pos, "a second BLOCK for block \"" + record->name() + "\"");
    }
    Result<void> run = read_entity_run("ENDBLK", record, nullptr);
    if (!run.ok())
      return run;
    if (at_end()) {
      return error_at(pos_,
                      "the file ends inside block \"" + begin->name() + "\"; it may be truncated");
    }
    ObjectId end_id = take_record(RecordPlace::kEntity, next_record());
    record->set_block_records(begin_id, end_id);
    db_.block_order_.push_back(record->object_id());
  }
  return Success{};
}

Result<void> DxfDatabaseReader::read_entities_section() {
  db_.section_order_.push_back({Database::SectionKind::kEntities, 0});
  return read_entity_run("ENDSEC", nullptr, &db_.entities_section_);
}

Result<void> DxfDatabaseReader::read_entity_run(std::string_view until, BlockTableRecord* owner,
                                                std::vector<ObjectId>* section_list) {
  Entity* parent = nullptr;  // an INSERT or POLYLINE waiting for its SEQEND
  while (!at_end() && !at_zero(until) && !at_zero("ENDSEC")) {
    const std::string& type = type_at(pos_);
    if (is_structure_word(type)) {
      return error_at(
          pos_, "\"" + type + "\" where an entity belongs (" + std::string(until) + " missing?)");
    }
    // Worked out before take_record moves the cursor on.
    bool follower = type == "ATTRIB" || type == "VERTEX" || type == "SEQEND";
    ObjectId id = take_record(RecordPlace::kEntity, next_record());
    auto* entity = db_.object_as<Entity>(id);
    // Sub-entities hang on their parent alone and enter neither the block nor the section list. A
    // follower with no parent waiting is treated as an ordinary entity.
    if (parent != nullptr && follower) {
      if (entity->dxf_name() == "SEQEND") {
        parent->set_seqend(id);
        parent = nullptr;
      } else {
        parent->add_sub_entity(id);
      }
      continue;
    }
    // An ordinary entity ends the wait, so an INSERT or POLYLINE without a SEQEND cannot collect
    // followers that come later.
    parent = nullptr;
    BlockTableRecord* target = owner;
    if (target == nullptr) {
      target = db_.object_as<BlockTableRecord>(entity->owner_id());
      if (target == nullptr) {
        target = db_.object_as<BlockTableRecord>(
            entity->is_in_paper_space() ? db_.paper_space_id() : db_.model_space_id());
      }
    }
    if (target != nullptr)
      target->append_entity(id);
    if (section_list != nullptr)
      section_list->push_back(id);
    // A POLYLINE waits for followers without a look at its group 66; an INSERT does so only when
    // the flag is 1, so a stray ATTRIB after a plain INSERT is not tied to it.
    if (entity->dxf_name() == "POLYLINE" ||
        (entity->dxf_name() == "INSERT" && attributes_follow(*entity))) {
      parent = entity;
    }
  }
  if (at_end()) {
    return error_at(pos_, "the file ends before " + std::string(until) + "; it may be truncated");
  }
  return Success{};
}

Result<void> DxfDatabaseReader::read_objects() {
  db_.section_order_.push_back({Database::SectionKind::kObjects, 0});
  while (!at_end() && !at_zero("ENDSEC")) {
    // Without this check a missing ENDSEC would turn the next SECTION or the EOF into an object.
    if (is_structure_word(type_at(pos_))) {
      return error_at(pos_, "\"" + type_at(pos_) + "\" where an object belongs (ENDSEC missing?)");
    }
    ObjectId id = take_record(RecordPlace::kObject, next_record());
    db_.objects_section_.push_back(id);
    // DXF puts the root dictionary first in OBJECTS, so the first dictionary found is taken and
    // later ones leave it unchanged.
    if (db_.root_dictionary_.is_null() && db_.object_as<Dictionary>(id) != nullptr) {
      db_.root_dictionary_ = id;
    }
  }
  return Success{};
}

// Keeps the tags in file order, 0 tags included, without making objects of them.
Result<void> DxfDatabaseReader::read_raw_section(std::string name) {
  Database::RawSection section{std::move(name), {}};
  while (!at_end() && !at_zero("ENDSEC")) {
    if (at_zero("SECTION") || at_zero("EOF")) {
      return error_at(pos_,
                      type_at(pos_) + " inside section " + section.name + " (ENDSEC missing?)");
    }
    section.tags.push_back(std::move(file_.tags[pos_]));
    ++pos_;
  }
  // The index is taken before the push, so it is that of the section about to be added: 0 for the
  // first.
  db_.section_order_.push_back({Database::SectionKind::kRaw, db_.raw_sections_.size()});
  db_.raw_sections_.push_back(std::move(section));
  return Success{};
}

void DxfDatabaseReader::fix_handles() {
  // Handles are kept as read; a record without one, or repeating one, gets a fresh handle
  // above every handle of the file and the stored seed.
  std::uint64_t seed = 0;
  if (const HeaderVariable* var = db_.header_variable("$HANDSEED"); var && !var->values.empty()) {
    seed = dxf::parse_handle(var->values.front().value).value_or(0);
  }
  // With a highest handle of 2F, a seed of 1A gives 30 and a seed of 200 gives 200. With neither,
  // numbering starts at 1, so 0, which stands for no handle, is not given out.
  db_.next_handle_ = std::max(highest_handle_ + 1, seed);
  for (std::uint32_t serial : without_handle_) {
    Handle fresh{db_.next_handle_++};
    // Serials count from 1, the object list from 0. Fresh handles rise in the order in which the
    // records were read.
    db_.objects_[serial - 1]->set_handle(fresh);
    db_.by_handle_.emplace(fresh.value, serial);
  }
}

}  // namespace platform::cad

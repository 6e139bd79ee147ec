/*
 * Turns a stream of DXF tags into the objects of a Database, one record at a time. The reader
 * holds one record and the type of the next, because a record ends only where the next 0 tag
 * starts; advance() moves that window on. run() reads the first record to learn the code page,
 * then hands each section to its reading method, which stops at ENDSEC without consuming it.
 * Records that become objects pass through take_record(). Missing or repeated handles are settled
 * last, when the highest one is known.
 */
#include "platform/cad/dxf/database_reader.h"

#include "platform/cad/base/status.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/entities/entity.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

// An INSERT is followed by ATTRIBs and a SEQEND when its group 66 is 1.
bool attributes_follow(const Entity& insert) {
  for (size_t i = 0, n = insert.tag_count(); i < n; ++i) {
    int code = insert.tag_code(i);
    // Extended data starts at 1001, and a 66 found after it would not be the INSERT's own.
    if (code == 1001)
      break;
    if (code == 66)
      return dxf::parse_integer(insert.tag_value(i)).value_or(0) == 1;
  }
  return false;
}

// The record types that shape the file; they never stand for an entity or an object.
bool is_structure_word(std::string_view type) {
  // ENDSEC is left out because the loops that use this test stop at it first; a SECTION met there
  // means the ENDSEC is missing.
  return type == "SECTION" || type == "EOF" || type == "TABLE" || type == "ENDTAB" ||
         type == "BLOCK" || type == "ENDBLK";
}

// A record takes some 150 bytes of text.
constexpr size_t kBytesPerRecordEstimate = 150;

// Values are held with 32-bit sizes (and lines counted in 32 bits).
constexpr size_t kLargestContentBytes = 0xFFFFFFFFu;

dxf::Tag owned(const StoredTag& tag) {
  return dxf::Tag{tag.code, std::string(tag.value())};
}

}  // namespace

// Needs decoder_ to be set. The tag is made anew because the decoded text may differ in length.
void DxfDatabaseReader::decode_late(StoredTag& tag) {
  if (dxf::value_type(tag.code) == dxf::ValueType::kText &&
      dxf::TextDecoder::needs_decoding(tag.value())) {
    tag = store_.make_tag(tag.code, decoder_->decode(tag.value()));
  }
}

Error DxfDatabaseReader::error_at(std::uint32_t line, const std::string& what) const {
  return Error{kStatusMalformedDxf, "malformed DXF, line " + std::to_string(line) + ": " + what};
}

Error DxfDatabaseReader::ended_early(const std::string& what) const {
  if (cursor_.error())
    return *cursor_.error();
  return error_at(cursor_.line() + 2, what + "; it may be truncated");
}

// The new record's type was already read as the 0 tag that closed the one before, so only its tags
// are read here, up to the next 0 tag. When the text runs out without one, the record still counts
// but there is no lookahead, so the call after it sets at_end_.
void DxfDatabaseReader::advance() {
  current_.tags.clear();
  if (!have_lookahead_ || cursor_.error()) {
    at_end_ = true;
    return;
  }
  current_.type.swap(lookahead_);
  current_.line = lookahead_line_;
  have_lookahead_ = false;
  int code = 0;
  std::string_view value;
  while (cursor_.next_view(code, value)) {
    if (code == 0) {
      hold_next_type(value);
      return;
    }
    current_.tags.push_back(stored(code, value));
  }
  if (cursor_.error())
    at_end_ = true;  // the record is cut: nothing of it is taken
}

Result<void> DxfDatabaseReader::expect_zero(std::string_view type, std::string_view where) {
  if (at_end()) {
    return ended_early("the file ends inside " + std::string(where) + " (" + std::string(type) +
                       " expected)");
  }
  if (!at_zero(type)) {
    return error_at(current_.line, std::string(type) + " expected in " + std::string(where) +
                                       ", found group 0 \"" + current_.type + "\"");
  }
  advance();
  return Success{};
}

// Makes the current record an object and moves on, so after the call current_ is already the
// record that follows; callers save the type or line they need before it.
ObjectId DxfDatabaseReader::take_record(RecordPlace place) {
  // The scratch vector keeps its room for the next record; the object's tags are copied to
  // the store, at the exact size.
  const std::vector<StoredTag>& tags = current_.tags;
  std::string type = std::move(current_.type);
  DbObject* object = create_object_in(store_, place, type, tags.data(), tags.size());
  // A DIMSTYLE record has its handle in group 105. The head of the DIMSTYLE table is of type TABLE
  // and is searched for group 5.
  int handle_code = type == "DIMSTYLE" ? 105 : 5;
  std::uint64_t handle = 0;
  for (const StoredTag& tag : tags) {
    // Group 100 opens the subclass data, where the same code would not be the record's handle.
    if (tag.code == 100)
      break;
    if (tag.code == handle_code) {
      handle = dxf::parse_handle(tag.value()).value_or(0);
      break;
    }
  }
  // This copy must come before advance(), which clears the scratch tags the object was created
  // from.
  object->use_stored_tags(store_.copy_tags(tags.data(), tags.size()), tags.size());
  DbObject* raw = object;
  ObjectId id = db_.add_stored_object(object, std::move(type));
  // The first record with a handle keeps it. If two records say 2A, the insert fails for the
  // second, which goes to without_handle_ just like one whose handle is absent, zero or
  // unreadable.
  if (handle != 0 && db_.by_handle_.insert(handle, id.serial())) {
    raw->attach(id, Handle{handle}, raw->dxf_name());
    highest_handle_ = std::max(highest_handle_, handle);
  } else {
    without_handle_.push_back(id.serial());
  }
  advance();
  return id;
}

void DxfDatabaseReader::hold_next_type(std::string_view type) {
  lookahead_.assign(type.data(), type.size());
  lookahead_line_ = cursor_.line();
  have_lookahead_ = true;
}

// Reads the first record while its texts are still undecoded, finds the code page in it and then
// sets up decoding. A HEADER section has no 0 tags between its variables, so the whole of it
// arrives as the tags of this one SECTION record.
Result<void> DxfDatabaseReader::read_first_record() {
  if (content_size_ > kLargestContentBytes)
    return error_at(1, "the file is larger than 4 GiB, more than a drawing holds");
  // Comments may stand before the first record.
  int code = 0;
  std::string_view value;
  while (cursor_.next_view(code, value)) {
    if (code == 0) {
      hold_next_type(value);
      break;
    }
    if (code != 999) {
      return error_at(cursor_.line(), "SECTION expected in the file, found group " +
                                          std::to_string(code) + " \"" + std::string(value) + "\"");
    }
  }
  if (cursor_.error())
    return *cursor_.error();
  if (!have_lookahead_)
    return error_at(1, "the file holds no DXF tags");
  advance();
  if (cursor_.error())
    return *cursor_.error();
  // The version and code page stand in the header, the first section; its texts and those
  // read after it are decoded once they are known.
  std::string version;
  std::string code_page_name;
  const std::vector<StoredTag>& first = current_.tags;
  if (current_.type == "SECTION" && !first.empty() && first[0].code == 2 &&
      first[0].value() == "HEADER") {
    // A variable's value is the tag after its name, so the loop stops one short of the end: in 2
    // HEADER, 9 $ACADVER, 1 AC1018, the name is at index 1 and the version at 2.
    for (size_t i = 1; i + 1 < first.size(); ++i) {
      if (first[i].code != 9)
        continue;
      if (first[i].value() == "$ACADVER" && version.empty())
        version = first[i + 1].value();
      else if (first[i].value() == "$DWGCODEPAGE" && code_page_name.empty())
        code_page_name = first[i + 1].value();
    }
  }
  Result<unsigned> code_page = dxf::text_code_page(version, code_page_name);
  if (!code_page.ok())
    return code_page.error();
  // Room for the objects and their handles saves growing and copying them.
  size_t records = content_size_ / kBytesPerRecordEstimate;
  // A text of 1,500,000 bytes gives room for 10,000 records in the lists below.
  store_.reserve_for_source(content_size_);
  db_.by_handle_.reserve(records);
  db_.objects_.reserve(records);
  decoder_ = std::make_unique<dxf::TextDecoder>(code_page.value());
  // The cursor gets a plain pointer, so decoder_ must stay in place while it reads. What was read
  // earlier is decoded below.
  cursor_.set_decoder(decoder_.get());
  for (StoredTag& t : current_.tags)
    decode_late(t);
  if (have_lookahead_ && dxf::TextDecoder::needs_decoding(lookahead_))
    lookahead_ = decoder_->decode(lookahead_);
  return Success{};
}

// On an error the database is left partly filled, and the Database methods that call this clear
// it. An EOF record ends the loop, and so does the end of the text between sections.
Result<void> DxfDatabaseReader::run() {
  Result<void> first = read_first_record();
  if (!first.ok())
    return first;
  db_.line_ending_ = cursor_.line_ending();
  while (!at_end()) {
    if (at_zero("EOF"))
      break;
    if (!at_zero("SECTION")) {
      return error_at(current_.line,
                      "SECTION expected in the file, found group 0 \"" + current_.type + "\"");
    }
    if (current_.tags.empty() || current_.tags[0].code != 2)
      return error_at(current_.line, "a SECTION without its name (group 2)");
    std::string name(current_.tags[0].value());
    bool modelled = name == "HEADER" || name == "TABLES" || name == "BLOCKS" ||
                    name == "ENTITIES" || name == "OBJECTS";
    if (modelled && !seen_sections_.insert(name).second)
      return error_at(line_of_tag(0), "a second " + name + " section");
    Result<void> read = Success{};
    // read_first_record() looks for the code page in the first section only, so a later HEADER
    // would come too late for texts already read.
    if (name == "HEADER") {
      if (sections_read_ != 0)
        return error_at(line_of_tag(0), "the HEADER section must come first");
      read = read_header();
    } else if (name == "TABLES") {
      // The SECTION record has given its name, so reading starts at the next record. read_header()
      // and read_raw_section() need the rest of this record's tags and advance past it themselves.
      advance();
      read = read_tables();
    } else if (name == "BLOCKS") {
      advance();
      read = read_blocks();
    } else if (name == "ENTITIES") {
      advance();
      read = read_entities_section();
    } else if (name == "OBJECTS") {
      advance();
      read = read_objects();
    } else {
      read = read_raw_section(name);
    }
    if (!read.ok())
      return read;
    ++sections_read_;
    if (at_end())
      return ended_early("the file ends inside section " + name + " (ENDSEC expected)");
    if (!at_zero("ENDSEC")) {
      return error_at(current_.line, "ENDSEC expected in section " + name + ", found group 0 \"" +
                                         current_.type + "\"");
    }
    // Between sections only comments may stand.
    for (size_t i = 0; i < current_.tags.size(); ++i) {
      if (current_.tags[i].code != 999) {
        return error_at(line_of_tag(i), "SECTION expected in the file, found group " +
                                            std::to_string(current_.tags[i].code) + " \"" +
                                            std::string(current_.tags[i].value()) + "\"");
      }
    }
    advance();
  }
  if (cursor_.error())
    return *cursor_.error();
  fix_handles();
  return Success{};
}

Result<void> DxfDatabaseReader::read_header() {
  db_.section_order_.push_back({Database::SectionKind::kHeader, 0});
  const std::vector<StoredTag>& tags = current_.tags;
  for (size_t i = 1; i < tags.size();) {
    if (tags[i].code != 9) {
      return error_at(line_of_tag(i), "a header variable name (group 9) expected, found group " +
                                          std::to_string(tags[i].code));
    }
    HeaderVariable variable{std::string(tags[i].value()), {}};
    // Takes the tags up to the next name, so 9 $EXTMIN, 10, 20, 30 gives one variable with three
    // values, and a name followed directly by another gives an empty list.
    for (++i; i < tags.size() && tags[i].code != 9; ++i)
      variable.values.push_back(owned(tags[i]));
    db_.header_.push_back(std::move(variable));
  }
  advance();
  return Success{};
}

Result<void> DxfDatabaseReader::read_tables() {
  db_.section_order_.push_back({Database::SectionKind::kTables, 0});
  while (!at_end() && !at_zero("ENDSEC")) {
    if (!at_zero("TABLE")) {
      return error_at(current_.line,
                      "TABLE expected in section TABLES, found \"" + current_.type + "\"");
    }
    ObjectId table_id = take_record(RecordPlace::kTableHead);
    auto* table = db_.object_as<SymbolTable>(table_id);
    db_.tables_.push_back(table_id);
    std::string table_name = table->table_name();
    while (!at_end() && !at_zero("ENDTAB")) {
      // The records of a table have its name as their type, such as LAYER. An ENDSEC fails this
      // test too, which catches a missing ENDTAB.
      if (current_.type != table_name) {
        return error_at(current_.line, "ENDTAB expected after the records of table " + table_name +
                                           ", found \"" + current_.type + "\"");
      }
      table->add_record(take_record(RecordPlace::kTableRecord));
    }
    // An ENDTAB carries no tags worth keeping.
    Result<void> end = expect_zero("ENDTAB", "table " + table_name);
    if (!end.ok())
      return end;
  }
  return Success{};
}

// Joins each BLOCK and ENDBLK, with the entities between them, to a block table record that must
// already be in the database, so the block table has to be read before this section.
Result<void> DxfDatabaseReader::read_blocks() {
  db_.section_order_.push_back({Database::SectionKind::kBlocks, 0});
  SymbolTable* blocks = db_.block_table();
  while (!at_end() && !at_zero("ENDSEC")) {
    if (!at_zero("BLOCK")) {
      return error_at(current_.line,
                      "BLOCK expected in section BLOCKS, found \"" + current_.type + "\"");
    }
    std::uint32_t block_line = current_.line;
    ObjectId begin_id = take_record(RecordPlace::kEntity);
    auto* begin = db_.object_as<BlockBegin>(begin_id);
    auto* record = db_.object_as<BlockTableRecord>(begin->owner_id());
    // The owner named by the BLOCK comes first; its name is looked up in the block table only when
    // that owner is no block table record.
    if (record == nullptr && blocks != nullptr) {
      record = db_.object_as<BlockTableRecord>(blocks->get_at(begin->name()));
    }
    if (record == nullptr) {
      return error_at(block_line, "block \"" + begin->name() + "\" has no block table record");
    }
    if (!record->block_begin_id().is_null()) {
      return error_at(block_line, "a second BLOCK for block \"" + record->name() + "\"");
    }
    Result<void> run = read_entity_run("ENDBLK", record, nullptr);
    if (!run.ok())
      return run;
    // The run stops at ENDSEC too, so its success does not prove that ENDBLK was reached.
    if (!at_zero("ENDBLK")) {
      return error_at(current_.line, "ENDBLK expected for block \"" + begin->name() +
                                         "\", found \"" + current_.type + "\"");
    }
    ObjectId end_id = take_record(RecordPlace::kEntity);
    record->set_block_records(begin_id, end_id);
    db_.block_order_.push_back(record->object_id());
  }
  return Success{};
}

Result<void> DxfDatabaseReader::read_entities_section() {
  db_.section_order_.push_back({Database::SectionKind::kEntities, 0});
  // Most of a large drawing's records are here, in model space.
  size_t records = content_size_ / kBytesPerRecordEstimate;
  db_.entities_section_.reserve(records);
  if (BlockTableRecord* model = db_.model_space(); model != nullptr)
    model->reserve_entities(model->entities().size() + records);
  return read_entity_run("ENDSEC", nullptr, &db_.entities_section_);
}

// An INSERT with attributes or a POLYLINE becomes the parent of the ATTRIB, VERTEX and SEQEND
// records after it. For INSERT, ATTRIB, ATTRIB, SEQEND, LINE, the block gets the INSERT and the
// LINE, and the other three hang on the INSERT.
Result<void> DxfDatabaseReader::read_entity_run(std::string_view until, BlockTableRecord* owner,
                                                std::vector<ObjectId>* section_list) {
  Entity* parent = nullptr;  // an INSERT or POLYLINE waiting for its SEQEND
  while (!at_end() && !at_zero(until) && !at_zero("ENDSEC")) {
    if (is_structure_word(current_.type)) {
      return error_at(current_.line, "\"" + current_.type + "\" where an entity belongs (" +
                                         std::string(until) + " missing?)");
    }
    bool follower =
        current_.type == "ATTRIB" || current_.type == "VERTEX" || current_.type == "SEQEND";
    ObjectId id = take_record(RecordPlace::kEntity);
    auto* entity = db_.object_as<Entity>(id);
    if (parent != nullptr && follower) {
      if (entity->dxf_name() == "SEQEND") {
        parent->set_seqend(id);
        parent = nullptr;
      } else {
        parent->add_sub_entity(id);
      }
      continue;
    }
    // An entity of another type ends a parent that had no SEQEND; a follower without a parent
    // lands here and is kept as an entity of its own.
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
    if (entity->dxf_name() == "POLYLINE" ||
        (entity->dxf_name() == "INSERT" && attributes_follow(*entity))) {
      parent = entity;
    }
  }
  if (at_end())
    return ended_early("the file ends before " + std::string(until));
  return Success{};
}

Result<void> DxfDatabaseReader::read_objects() {
  db_.section_order_.push_back({Database::SectionKind::kObjects, 0});
  while (!at_end() && !at_zero("ENDSEC")) {
    if (is_structure_word(current_.type)) {
      return error_at(current_.line,
                      "\"" + current_.type + "\" where an object belongs (ENDSEC missing?)");
    }
    ObjectId id = take_record(RecordPlace::kObject);
    db_.objects_section_.push_back(id);
    // The first dictionary of the section becomes the root; later ones leave it alone.
    if (db_.root_dictionary_.is_null() && db_.object_as<Dictionary>(id) != nullptr) {
      db_.root_dictionary_ = id;
    }
  }
  return Success{};
}

Result<void> DxfDatabaseReader::read_raw_section(std::string name) {
  Database::RawSection section{std::move(name), {}};
  // What follows the section's name up to ENDSEC, records and all.
  for (size_t i = 1; i < current_.tags.size(); ++i)
    section.tags.push_back(owned(current_.tags[i]));
  advance();
  while (!at_end() && !at_zero("ENDSEC")) {
    if (at_zero("SECTION") || at_zero("EOF")) {
      return error_at(current_.line,
                      current_.type + " inside section " + section.name + " (ENDSEC missing?)");
    }
    // The type goes back into a 0 tag, so the records become one flat list that the writer can put
    // out as it is.
    section.tags.push_back(dxf::Tag{0, std::move(current_.type)});
    for (const StoredTag& tag : current_.tags)
      section.tags.push_back(owned(tag));
    advance();
  }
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
  // With 2F as the highest handle, a seed of 40 gives 40 and a seed of 10 gives 30 (hexadecimal).
  // With neither, numbering starts at 1.
  db_.next_handle_ = std::max(highest_handle_ + 1, seed);
  for (std::uint32_t serial : without_handle_) {
    Handle fresh{db_.next_handle_++};
    db_.objects_[serial - 1]->set_handle(fresh);
    db_.by_handle_.insert(fresh.value, serial);
  }
}

}  // namespace platform::cad

// Builds a Database from the tags of a DXF file: sections, tables, blocks, entities with
// their sub-entities, objects; handles kept, missing or repeated ones given fresh numbers.
// Internal to platform/cad (Database::read_dxf_text uses it).
#pragma once

#include <set>
#include <string>

#include "platform/cad/database.h"
#include "platform/cad/dxf/tag_reader.h"
#include "platform/cad/object_factory.h"

namespace platform::cad {

class DxfDatabaseReader {
 public:
  DxfDatabaseReader(Database& db, dxf::TagFile& file) : db_(db), file_(file) {}
  Result<void> run();

 private:
  // A record: the 0 tag at `begin` and the tags up to (not including) `end`.
  struct Record {
    size_t begin = 0;
    size_t end = 0;
  };
  Record next_record() const;
  const std::string& type_at(size_t index) const { return file_.tags[index].value; }
  bool at_end() const { return pos_ >= file_.tags.size(); }
  bool at_zero(std::string_view type) const;
  Error error_at(size_t index, const std::string& what) const;

  Result<void> read_header();
  Result<void> read_tables();
  Result<void> read_blocks();
  Result<void> read_entities_section();
  Result<void> read_objects();
  Result<void> read_raw_section(std::string name);
  // Reads entities up to a 0 tag of `until` (not consumed); each goes to `owner`, or, when
  // null, to the block record its 330 names (model or paper space when it names none).
  Result<void> read_entity_run(std::string_view until, BlockTableRecord* owner,
                               std::vector<ObjectId>* section_list);
  ObjectId take_record(RecordPlace place, Record record);
  Result<void> expect_zero(std::string_view type, std::string_view where);
  void fix_handles();

  Database& db_;
  dxf::TagFile& file_;
  size_t pos_ = 0;
  std::set<std::string> seen_sections_;
  int sections_read_ = 0;
  std::uint64_t highest_handle_ = 0;
  std::vector<std::uint32_t> without_handle_;  // serials of records read without a usable handle
};

}  // namespace platform::cad

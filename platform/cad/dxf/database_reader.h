// Builds a Database from DXF text: sections, tables, blocks, entities with their
// sub-entities, objects; handles kept, missing or repeated ones given fresh numbers.
// Records are taken from the tag cursor one at a time, and each record's tags are copied
// once into the database's tag store. Internal to platform/cad (Database::read_dxf_text uses
// it).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/dxf/tag_reader.h"
#include "platform/cad/dxf/text_codec.h"

namespace platform::cad {

class DxfDatabaseReader {
 public:
  // `content` must have passed dxf::check_text_content and outlive the reader.
  DxfDatabaseReader(Database& db, std::string_view content)
      : db_(db), store_(*db.store_), cursor_(content), content_size_(content.size()) {}
  // Reads a file piece by piece: `first` its start (checked, `skip` bytes dropped), `more`
  // the rest; `file_size` sizes the lists.
  DxfDatabaseReader(Database& db, std::string first, size_t skip, dxf::ByteSource& more,
                    size_t file_size)
      : db_(db),
        store_(*db.store_),
        cursor_(std::move(first), skip, more),
        content_size_(file_size) {}
  Result<void> run();

 private:
  // A record: its type (the value of its 0 tag), the line of that tag, the tags after it.
  struct Record {
    std::string type;
    std::uint32_t line = 0;
    std::vector<StoredTag> tags;
  };
  // A tag of the record being read, its value copied.
  StoredTag stored(int code, std::string_view value) { return store_.make_tag(code, value); }
  // A stored text that the file's code page changes, decoded (for the header, read before
  // the code page is known).
  void decode_late(StoredTag& tag);
  // Reads the next record into current_; at_end() after the last one or an error.
  void advance();
  bool at_end() const { return at_end_; }
  bool at_zero(std::string_view type) const { return !at_end_ && current_.type == type; }
  // The line of the tag at `index` in the current record (each tag takes two lines).
  std::uint32_t line_of_tag(size_t index) const {
    return current_.line + 2 * static_cast<std::uint32_t>(index + 1);
  }
  Error error_at(std::uint32_t line, const std::string& what) const;
  // The cursor's error when there is one, else the file ended early while `what`.
  Error ended_early(const std::string& what) const;
  Result<void> read_first_record();

  Result<void> read_header();
  Result<void> read_tables();
  Result<void> read_blocks();
  Result<void> read_entities_section();
  Result<void> read_objects();
  Result<void> read_raw_section(std::string name);
  // Reads entities up to a record of `until` (not consumed); each goes to `owner`, or, when
  // null, to the block record its 330 names (model or paper space when it names none).
  Result<void> read_entity_run(std::string_view until, BlockTableRecord* owner,
                               std::vector<ObjectId>* section_list);
  ObjectId take_record(RecordPlace place);
  // Keeps the 0 tag just read as the type of the next record.
  void hold_next_type(std::string_view type);
  Result<void> expect_zero(std::string_view type, std::string_view where);
  void fix_handles();

  Database& db_;
  TagStore& store_;
  dxf::TagCursor cursor_;
  size_t content_size_;
  std::unique_ptr<dxf::TextDecoder> decoder_;
  Record current_;
  std::string lookahead_;  // the type (0 tag) of the next record
  std::uint32_t lookahead_line_ = 0;
  bool have_lookahead_ = false;
  bool at_end_ = false;
  std::set<std::string> seen_sections_;
  int sections_read_ = 0;
  std::uint64_t highest_handle_ = 0;
  std::vector<std::uint32_t> without_handle_;  // serials of records read without a usable handle
};

}  // namespace platform::cad

// Database::to_dxf_text: the drawing as AC1018 DXF in code page 936.
#include "platform/cad/db/database.h"
#include "platform/cad/dxf/tag_writer.h"
#include "platform/cad/entities/entity.h"

#include <unordered_set>

namespace platform::cad {

namespace {

// Writes the sections in the order the database keeps, from the objects as they are now rather
// than from the source text. Table counts, version, code page and handle seed are written fresh,
// and erased objects are left out. An instance serves one run(), which takes the text out of out_.
class DatabaseWriter {
 public:
  explicit DatabaseWriter(const Database& db) : db_(db), out_(db.line_ending()) {
    for (ObjectId id : db.entities_section())
      in_entities_section_.insert(id.serial());
  }

  std::string run() {
    for (const Database::SectionEntry& section : db_.section_order()) {
      switch (section.kind) {
        case Database::SectionKind::kHeader:
          write_header();
          break;
        case Database::SectionKind::kTables:
          write_tables();
          break;
        case Database::SectionKind::kBlocks:
          write_blocks();
          break;
        case Database::SectionKind::kEntities:
          begin_section("ENTITIES");
          for (ObjectId id : db_.entities_section())
            write_entity(id);
          out_.write(0, "ENDSEC");
          break;
        case Database::SectionKind::kObjects:
          begin_section("OBJECTS");
          for (ObjectId id : db_.objects_section())
            write_object(id);
          out_.write(0, "ENDSEC");
          break;
        case Database::SectionKind::kRaw: {
          // The entry's index picks the raw section, so several of them keep their places among
          // the others.
          const Database::RawSection& raw = db_.raw_sections()[section.raw_index];
          begin_section(raw.name);
          out_.write_all(raw.tags);
          out_.write(0, "ENDSEC");
          break;
        }
      }
    }
    out_.write(0, "EOF");
    return out_.take();
  }

 private:
  void begin_section(std::string_view name) {
    out_.write(0, "SECTION");
    out_.write(2, name);
  }

  // Copies the header variables but replaces the version, code page and seed by those that hold
  // for the text being written. The two flags record which must still be added at the end.
  void write_header() {
    begin_section("HEADER");
    bool code_page_written = false;
    bool seed_written = false;
    for (const HeaderVariable& var : db_.header()) {
      out_.write(9, var.name);
      if (var.name == "$ACADVER") {
        out_.write(1, dxf::kWrittenVersion);
        // With $ACADVER present and $DWGCODEPAGE absent, the code page goes right after the
        // version. A $DWGCODEPAGE in the header is left for its own turn, so that it is not
        // written twice here.
        if (db_.header_variable("$DWGCODEPAGE") == nullptr) {
          out_.write(9, "$DWGCODEPAGE");
          out_.write(3, dxf::kWrittenCodePage);
          code_page_written = true;
        }
      } else if (var.name == "$DWGCODEPAGE") {
        out_.write(3, dxf::kWrittenCodePage);
        code_page_written = true;
      } else if (var.name == "$HANDSEED") {
        // The variable holds the value read from the file; handles may have been given since, so
        // the database is asked instead.
        out_.write(5, db_.handle_seed().text());
        seed_written = true;
      } else {
        out_.write_all(var.values);
      }
    }
    if (!code_page_written) {
      out_.write(9, "$DWGCODEPAGE");
      out_.write(3, dxf::kWrittenCodePage);
    }
    if (!seed_written) {
      out_.write(9, "$HANDSEED");
      out_.write(5, db_.handle_seed().text());
    }
    out_.write(0, "ENDSEC");
  }

  void write_record(const DbObject& object) {
    out_.write(0, object.dxf_name());
    for (size_t i = 0, n = object.tag_count(); i < n; ++i)
      out_.write(object.tag_code(i), object.tag_value(i));
  }

  void write_object(ObjectId id) {
    const DbObject* object = db_.object(id);
    // The lists of ids may still name erased objects, so the test is made here for each id.
    if (object != nullptr && !object->is_erased())
      write_record(*object);
  }

  // The head with its count (group 70) of the records written after it, so that records
  // added or erased keep it right.
  void write_table_head(const SymbolTable& table) {
    // Counts by the same test as write_object(), so the number matches the records that follow: of
    // five with one erased, 4 is written.
    std::int64_t live = 0;
    for (ObjectId id : table.records()) {
      const DbObject* record = db_.object(id);
      if (record != nullptr && !record->is_erased())
        ++live;
    }
    out_.write(0, table.dxf_name());
    bool in_table_subclass = false;
    for (size_t i = 0, n = table.tag_count(); i < n; ++i) {
      int code = table.tag_code(i);
      // Only a 70 in the AcDbSymbolTable subclass is the count; each group 100 sets the flag anew,
      // so a 70 in another subclass is copied as it is.
      if (code == 100)
        in_table_subclass = table.tag_value(i) == "AcDbSymbolTable";
      if (in_table_subclass && code == 70) {
        out_.write(70, dxf::format_integer(live));
      } else {
        out_.write(code, table.tag_value(i));
      }
    }
  }

  void write_tables() {
    begin_section("TABLES");
    for (ObjectId table_id : db_.tables()) {
      const auto* table = db_.object_as<SymbolTable>(table_id);
      if (table == nullptr)
        continue;
      write_table_head(*table);
      for (ObjectId id : table->records())
        write_object(id);
      out_.write(0, "ENDTAB");
    }
    out_.write(0, "ENDSEC");
  }

  // Sub-entities and the SEQEND follow their parent directly, the order the reader needs to attach
  // them again. An erased parent takes them with it.
  void write_entity(ObjectId id) {
    const auto* entity = db_.object_as<Entity>(id);
    if (entity == nullptr || entity->is_erased())
      return;
    write_record(*entity);
    for (ObjectId sub : entity->sub_entities())
      write_object(sub);
    write_object(entity->seqend());
  }

  void write_blocks() {
    begin_section("BLOCKS");
    for (ObjectId block_id : db_.block_order()) {
      const auto* record = db_.object_as<BlockTableRecord>(block_id);
      if (record == nullptr || record->is_erased())
        continue;
      write_object(record->block_begin_id());
      // Entities of the ENTITIES section (model space and the active paper space) are
      // written there, wherever their block comes in this section. What an external
      // reference loaded comes from its file and is not written.
      if (record->holds_loaded_xref_content()) {
        // BLOCK and ENDBLK are still written, so the block stays defined, though empty.
        write_object(record->block_end_id());
        continue;
      }
      for (ObjectId id : record->entities()) {
        // Only parents are tested; the reader puts sub-entities in neither list, and they come out
        // with their parent through write_entity().
        if (!in_entities_section_.contains(id.serial()))
          write_entity(id);
      }
      write_object(record->block_end_id());
    }
    out_.write(0, "ENDSEC");
  }

  const Database& db_;
  dxf::TagWriter out_;
  std::unordered_set<std::uint32_t> in_entities_section_;
};

}  // namespace

std::string Database::to_dxf_text() const {
  return DatabaseWriter(*this).run();
}

}  // namespace platform::cad

// A drawing database: header variables, symbol tables, blocks with their entities, the
// objects of the OBJECTS section, and whatever sections it does not model, all kept so that
// a drawing read and saved again loses nothing.
//
// Objects are owned here and live as long as the database; ObjectIds and pointers to them
// stay valid until it is destroyed. Handles are kept exactly as read; new objects get
// handles from the handle seed ($HANDSEED).
// Thread: one thread at a time (the thread that uses the drawing).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cad/base/tag.h"
#include "platform/cad/db/db_object.h"
#include "platform/cad/db/handle_index.h"
#include "platform/cad/db/object_id.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/result.h"

namespace platform::cad {

class Entity;
class Dictionary;

// How a side read shares the file with other programs. The file is read and closed before
// the call returns, so every mode lets others read it afterwards.
enum class ShareMode { kDenyNo, kDenyWrite, kDenyRead, kDenyAll };

enum class OpenMode { kForRead, kForWrite };

struct HeaderVariable {
  std::string name;              // "$INSUNITS"
  std::vector<dxf::Tag> values;  // the tags after the 9 tag, in order
};

class Database {
 public:
  // An empty database, as a side database is before a drawing is read into it.
  Database();
  // A new drawing with the default contents (dxf/default_drawing.h).
  // This and the file functions below are the DXF reader's and writer's (platform/cad/dxf,
  // library platform_cad_dxf): the object model itself knows no file format.
  static std::unique_ptr<Database> create_default();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Reads a DXF drawing (whatever the file's extension) into this empty database. Statuses
  // (platform::Error code): kStatusFileNotFound (76), kStatusNewerDrawingFormat (1),
  // kStatusBinaryDwg, kStatusMalformedDxf (the message names the line), ... (status.h).
  Result<void> read_dxf_file(const std::filesystem::path& path,
                             ShareMode share = ShareMode::kDenyNo);
  Result<void> read_dxf_text(std::string_view content);

  // What reading the drawing repaired, one line each for the user (references that made a
  // block insert itself were taken out). Empty after a read that needed nothing.
  const std::vector<std::string>& read_notes() const { return read_notes_; }

  // The drawing as DXF text: AC1018, code page 936, handles and unknown records as read.
  std::string to_dxf_text() const;
  // Saves atomically; the file replaced is kept as "<name>.bak". Status: kStatusCannotWriteFile.
  Result<void> save_as(const std::filesystem::path& path) const;

  // Asked before each change through the doors below (open for write, erase, unerase,
  // append, new records and objects); a failure refuses the change with its error. The
  // host sets one on the drawings of its documents (eLockViolation); none by default.
  void set_write_guard(std::function<Result<void>()> guard) { write_guard_ = std::move(guard); }

  // Where a file the drawing names (a text style's shape file) lies, as the CAD program
  // finds it for this drawing: the host sets a finder on the drawings of its documents (the
  // name as a path, the drawing's folder, the support path, the host's Fonts). Without one
  // a name is found only as an absolute path to an existing file. Empty when not found.
  void set_file_finder(std::function<std::filesystem::path(std::string_view)> finder) {
    file_finder_ = std::move(finder);
  }
  std::filesystem::path find_file(std::string_view name) const;

  // --- Objects ---
  // The object of `id`, null for a null id, an id of another database or one out of range.
  DbObject* object(ObjectId id) const;
  template <class T>
  T* object_as(ObjectId id) const {
    return dynamic_cast<T*>(object(id));
  }
  // Opens an object for read or write; each successful open is ended by close(). Many
  // readers may hold an object at once; a writer holds it alone. Fails with
  // kStatusHandleNotFound for a null or foreign id, kStatusWasErased, kStatusWrongObjectType
  // when it is not a T, for write kStatusOnLockedLayer for an entity whose layer is locked,
  // and kStatusWasOpenForWrite / kStatusWasOpenForRead when the object is held otherwise.
  template <class T = DbObject>
  Result<T*> open(ObjectId id, OpenMode mode) const {
    DbObject* any = object(id);
    if (any != nullptr && dynamic_cast<T*>(any) == nullptr)
      return wrong_type(id);
    Result<DbObject*> opened = open_object(id, mode);
    if (!opened.ok())
      return opened.error();
    return dynamic_cast<T*>(opened.value());
  }
  // Ends one open of the object. kStatusHandleNotFound for an object that is not open.
  Result<void> close(ObjectId id) const;
  // Objects open now (for read or write); the database should be deleted only at 0, and says
  // so on the standard error when it is not.
  size_t open_object_count() const { return open_count_; }
  // The object with `handle`; null when there is none (never creates one).
  ObjectId lookup(Handle handle) const;
  // The object whose handle is `handle_text` (hexadecimal). kStatusInvalidInput for a text
  // that is not a handle, kStatusHandleNotFound when no object has it.
  Result<ObjectId> get_object_id(std::string_view handle_text) const;
  // Every object in the order it was read or added.
  size_t object_count() const { return objects_.size(); }
  ObjectId id_at(size_t index) const {
    return ObjectId(const_cast<Database*>(this), static_cast<std::uint32_t>(index + 1));
  }
  Result<void> erase(ObjectId id);
  // erase(false): the object is live again; only the object itself (what its erase took
  // along stays erased until it is unerased too). A live object stays live.
  Result<void> unerase(ObjectId id);
  // The next handle that a new object would get.
  Handle handle_seed() const { return Handle{next_handle_}; }

  // Adds an entity to the end of a block (model space when `block` is null). The entity gets
  // a new handle and the block as owner. The entity's tags must already hold its subclasses.
  // kStatusSelfReference for a block reference that would make the block insert itself.
  Result<ObjectId> append_entity(std::unique_ptr<Entity> entity, ObjectId block = {});

  // --- New table records and objects (table_records.cpp) ---
  // Each gives the new record a handle, the table as owner and the table's count (written
  // with the table) one more. kStatusDuplicateRecordName when the table has a record of
  // that name (names compare ignoring case), kStatusInvalidInput for a name AutoCAD
  // refuses (empty, longer than 255 bytes, or with one of < > / \ " : ; ? * | , = `).
  // `own_tags` follow the name (and a 70 of 0 unless they hold one) in the record's own
  // subclass.
  Result<ObjectId> add_table_record(std::string_view table_name, std::string_view name,
                                    std::vector<dxf::Tag> own_tags = {});
  Result<ObjectId> add_layer(std::string_view name, const Color& color = Color::from_index(7),
                             std::string_view linetype = "Continuous",
                             int line_weight = kLineWeightDefault);
  // A text style with a font file and big font; with a typeface the style is a TrueType
  // one, described in its ACAD xdata as AutoCAD keeps it (FontDescription).
  Result<ObjectId> add_text_style(std::string_view name, std::string_view font_file,
                                  std::string_view big_font_file = {},
                                  const FontDescription& font = {});
  Result<ObjectId> add_appid(std::string_view name);
  // A block: its record with the BLOCK and ENDBLK records, placed last in the BLOCKS section.
  Result<ObjectId> add_block(std::string_view name, const Point3d& origin = {});
  // A non-graphical object (DICTIONARY, XRECORD, ...) at the end of the OBJECTS section,
  // owned by `owner` (no owner when null). `tags` are its subclasses (from the first 100).
  Result<ObjectId> append_object(std::string_view dxf_name, std::vector<dxf::Tag> tags,
                                 ObjectId owner = {});

  // --- Header ---
  const std::vector<HeaderVariable>& header() const { return header_; }
  const HeaderVariable* header_variable(std::string_view name) const;
  std::string header_text(std::string_view name, std::string_view fallback = {}) const;
  double header_real(std::string_view name, double fallback = 0.0) const;
  std::int64_t header_integer(std::string_view name, std::int64_t fallback = 0) const;
  // A point variable ($INSBASE): its 10, 20 and 30 tags.
  Point3d header_point(std::string_view name, const Point3d& fallback = {}) const;
  void set_header_variable(std::string_view name, std::vector<dxf::Tag> values);

  // --- Tables and blocks ---
  // "LAYER", "LTYPE", "STYLE", "BLOCK_RECORD", "APPID", "DIMSTYLE", "VPORT", "VIEW", "UCS".
  SymbolTable* symbol_table(std::string_view table_name) const;
  SymbolTable* layer_table() const { return symbol_table("LAYER"); }
  SymbolTable* text_style_table() const { return symbol_table("STYLE"); }
  SymbolTable* linetype_table() const { return symbol_table("LTYPE"); }
  SymbolTable* block_table() const { return symbol_table("BLOCK_RECORD"); }
  ObjectId model_space_id() const;
  ObjectId paper_space_id() const;
  BlockTableRecord* model_space() const { return object_as<BlockTableRecord>(model_space_id()); }
  LayerTableRecord* layer(std::string_view name) const;
  // Makes a paper-space layout's block the active paper space, as a switch of layouts
  // does: it takes the name "*Paper_Space" and its entities move to the ENTITIES section;
  // the block that had the name takes the other's old name and keeps its entities in its
  // BLOCKS entry. Nothing happens for the active one; kStatusInvalidInput for a block that
  // is no other paper-space block.
  [[nodiscard]] Result<void> make_active_paper_space(ObjectId block);

  // --- Objects section ---
  // The named-object dictionary (the root of the OBJECTS section); null when there is none.
  ObjectId named_objects_dictionary() const { return root_dictionary_; }
  // Layout objects listed in the ACAD_LAYOUT dictionary, in dictionary order.
  std::vector<ObjectId> layouts() const;

  // --- For the DXF reader and writer ---
  struct RawSection {
    std::string name;
    std::vector<dxf::Tag> tags;  // between the section's name tag and its ENDSEC
  };
  enum class SectionKind { kHeader, kTables, kBlocks, kEntities, kObjects, kRaw };
  struct SectionEntry {
    SectionKind kind;
    size_t raw_index = 0;  // into raw_sections() for kRaw
  };
  const std::vector<SectionEntry>& section_order() const { return section_order_; }
  const std::vector<RawSection>& raw_sections() const { return raw_sections_; }
  const std::vector<ObjectId>& tables() const { return tables_; }
  // Block table records in the order of the BLOCKS section.
  const std::vector<ObjectId>& block_order() const { return block_order_; }
  // Entities of the ENTITIES section (model space and the active paper space), in order.
  const std::vector<ObjectId>& entities_section() const { return entities_section_; }
  const std::vector<ObjectId>& objects_section() const { return objects_section_; }
  std::string line_ending() const { return line_ending_; }

 private:
  friend class DxfDatabaseReader;

  friend class DatabaseCloner;

  Result<DbObject*> open_object(ObjectId id, OpenMode mode) const;
  Result<void> check_write() const;
  // Adds an object and gives it the next handle.
  ObjectId add_with_new_handle(std::unique_ptr<DbObject> object, std::string dxf_name);
  Error wrong_type(ObjectId id) const;
  ObjectId add_object(std::unique_ptr<DbObject> object, std::string dxf_name);
  // The same for an object the reader made in the store.
  ObjectId add_stored_object(DbObject* object, std::string dxf_name);
  void clear();
  // The checks and repairs of a drawing just read (read_notes).
  Result<void> settle_after_read();

  // The bytes, tags and objects of the file read; it goes after the objects.
  std::unique_ptr<TagStore> store_;
  // Objects read from a file live in the store: only their destructor is run.
  struct ObjectDeleter {
    void operator()(DbObject* object) const;
  };
  std::vector<std::unique_ptr<DbObject, ObjectDeleter>> objects_;
  HandleIndex by_handle_;  // handle -> serial
  std::uint64_t next_handle_ = 1;
  std::vector<HeaderVariable> header_;
  std::vector<RawSection> raw_sections_;
  std::vector<SectionEntry> section_order_;
  std::vector<ObjectId> tables_;
  std::vector<ObjectId> block_order_;
  std::vector<ObjectId> entities_section_;
  std::vector<ObjectId> objects_section_;
  ObjectId root_dictionary_;
  std::string line_ending_ = "\r\n";
  mutable size_t open_count_ = 0;
  std::vector<std::string> read_notes_;
  std::function<Result<void>()> write_guard_;
  std::function<std::filesystem::path(std::string_view)> file_finder_;
};

}  // namespace platform::cad

// The base of every object of a drawing database.
//
// An object keeps every tag of its DXF record in file order (all but the leading type tag),
// and the typed classes read and write their properties in those tags, each within its
// subclass (the tags after a 100 marker up to the next marker or the xdata). What no class
// models (unknown subclasses, app data groups, xdata, unknown object types) therefore stays
// where it was and is written back as read: lossless by construction.
//
// Objects are owned by their Database; pointers to them stay valid as long as it lives.
// Thread: the thread that owns the database.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/base/tag.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/db/object_id.h"
#include "platform/cad/db/tag_store.h"

namespace platform::cad {

class Database;

// Markers of subclasses that several classes share.
inline constexpr std::string_view kHead = "";  // the tags before the first subclass marker
inline constexpr std::string_view kAcDbEntity = "AcDbEntity";
inline constexpr std::string_view kAcDbSymbolTableRecord = "AcDbSymbolTableRecord";

class DbObject {
 public:
  DbObject();
  virtual ~DbObject();
  DbObject(const DbObject&) = delete;
  DbObject& operator=(const DbObject&) = delete;

  // The record's DXF type ("LINE", "DICTIONARY", ...).
  const std::string& dxf_name() const { return dxf_name_; }
  Handle handle() const { return handle_; }
  ObjectId object_id() const { return id_; }
  Database* database() const { return id_.database(); }
  bool is_erased() const { return erased_; }

  // The owner's handle (group 330 before the first subclass), null when none.
  Handle owner_handle() const;
  ObjectId owner_id() const;
  // The extension dictionary (360 in the {ACAD_XDICTIONARY group), null when none.
  ObjectId extension_dictionary() const;

  // Every tag after the type tag, in file order. Tags read from a file are held in the
  // database's tag store until the first call of this or mutable_tags() copies them here;
  // tag_count(), tag_code() and tag_value() read them without that copy.
  const std::vector<dxf::Tag>& tags() const {
    if (stored_ != nullptr)
      take_stored_tags();
    return tags_;
  }
  // For changes: drops the values parsed from the tags (typed reads parse each tag once and
  // keep the result until the tags change), so a reference it gives must not be kept across
  // typed reads.
  std::vector<dxf::Tag>& mutable_tags() {
    if (stored_ != nullptr)
      take_stored_tags();
    tags_changed();
    return tags_;
  }
  // The tags one at a time, as tags() has them; a view stays valid until the tags change.
  size_t tag_count() const { return stored_ != nullptr ? stored_count_ : tags_.size(); }
  int tag_code(size_t i) const { return stored_ != nullptr ? stored_[i].code : tags_[i].code; }
  std::string_view tag_value(size_t i) const {
    return stored_ != nullptr ? stored_[i].value() : std::string_view(tags_[i].value);
  }
  // Counts the changes of the tags, for classes that keep what they derive from them.
  std::uint32_t tags_generation() const { return generation_; }

  // The xdata of one registered application: its 1001 tag and the tags up to the next 1001.
  // Empty when the object has none for that application.
  std::vector<dxf::Tag> xdata(std::string_view app_name) const;

  // Tags of the first `subclass` (100 marker) and one past its last; nullopt when absent.
  struct Span {
    size_t begin = 0;
    size_t end = 0;
  };
  std::vector<Span> subclass_spans(std::string_view marker) const;
  bool has_subclass(std::string_view marker) const { return !subclass_spans(marker).empty(); }

  // The nth tag with `code` within the subclasses named `marker`, or null. It points into
  // tags(), so it copies stored tags there; find_index() with tag_value() does not.
  const dxf::Tag* find(std::string_view marker, int code, size_t nth = 0) const;
  // Its index in tags(), or kNotFound.
  static constexpr size_t kNotFound = static_cast<size_t>(-1);
  size_t find_index(std::string_view marker, int code, size_t nth = 0) const;

  // Typed reads with a default for an absent tag (the value the format gives an absent tag).
  double real(std::string_view marker, int code, double fallback = 0.0) const;
  std::int64_t integer(std::string_view marker, int code, std::int64_t fallback = 0) const;
  std::string text(std::string_view marker, int code, std::string_view fallback = {}) const;
  Handle handle_at(std::string_view marker, int code) const;
  // A point stored as `code`, code+10 and code+20 (z 0 when absent).
  Point3d point(std::string_view marker, int code, Point3d fallback = {}) const;

  // Writes: the first tag with `code` in the subclass gets the value; when there is none, a
  // tag is added at the end of the subclass (which must exist; it is added after the last
  // subclass otherwise).
  void set_value(std::string_view marker, int code, std::string value);
  void set_real(std::string_view marker, int code, double value);
  void set_integer(std::string_view marker, int code, std::int64_t value);
  void set_point(std::string_view marker, int code, const Point3d& value);
  // Removes every tag with `code` from the subclass.
  void remove_code(std::string_view marker, int code);

  // How the object is held now (Database::open and close keep these).
  int open_readers() const { return readers_; }
  bool is_open_for_write() const { return writer_; }
  void set_open_state(int readers, bool writer) {
    readers_ = readers;
    writer_ = writer;
  }

  // Database bookkeeping; called by Database only.
  void attach(ObjectId id, Handle handle, std::string dxf_name);
  void set_erased(bool erased) { erased_ = erased; }
  void set_handle(Handle handle);
  // For the DXF reader: the object's tags are `count` tags of its database's tag store.
  void use_stored_tags(const StoredTag* tags, size_t count);
  // True for an object whose memory is its database's tag store (made by the DXF reader);
  // its database runs its destructor and frees the memory with the store.
  bool is_in_store() const { return in_store_; }
  void set_in_store() { in_store_ = true; }

 private:
  struct ParsedTags;
  void tags_changed();
  // Copies the stored tags into tags_ (the stored ones stay in the store, unused).
  void take_stored_tags() const;
  const ParsedTags& parsed() const;
  // The number of the real tag at `at`, parsed on first use; nullopt when it is none.
  std::optional<double> cached_real(size_t at) const;

  // Ordered to leave no padding: a large drawing holds 100,000s of objects.
  std::string dxf_name_;
  mutable std::vector<dxf::Tag> tags_;  // empty while stored_ holds the tags
  mutable const StoredTag* stored_ = nullptr;
  Handle handle_;
  ObjectId id_;
  mutable std::unique_ptr<ParsedTags> parsed_;  // built by the first typed read
  mutable std::uint32_t stored_count_ = 0;
  std::uint32_t generation_ = 0;
  int readers_ = 0;
  bool erased_ = false;
  bool in_store_ = false;
  bool writer_ = false;
};

}  // namespace platform::cad

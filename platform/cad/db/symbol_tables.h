// Symbol tables and their records: layers, text styles, linetypes, block table records and
// the rest (APPID, DIMSTYLE, VPORT, VIEW, UCS, kept with their tags).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cad/db/color.h"
#include "platform/cad/db/db_object.h"
#include "platform/cad/entities/entity.h"
#include "platform/result.h"

namespace platform::cad {

// The head record of a table (DXF "TABLE ... ENDTAB"): its name and records in file order.
class SymbolTable : public DbObject {
 public:
  // "LAYER", "STYLE", "BLOCK_RECORD", ...
  std::string table_name() const { return text(kHead, 2); }
  // Record ids in file order, erased ones included (callers skip erased records).
  const std::vector<ObjectId>& records() const { return records_; }
  // The record named `name` (names compare ignoring case); null when none or erased.
  ObjectId get_at(std::string_view name) const;
  bool has(std::string_view name) const { return !get_at(name).is_null(); }
  void add_record(ObjectId id) { records_.push_back(id); }

 private:
  std::vector<ObjectId> records_;
};

class SymbolTableRecord : public DbObject {
 public:
  // Group 2 of the record's own subclass.
  std::string name() const;
  void set_name(std::string_view name);
  // Group 70 of the record's own subclass.
  int flags() const;
  void set_flags(int flags);
  // True for records that come from an external reference (70 bit 16).
  bool is_dependent() const { return (flags() & 16) != 0; }
};

class LayerTableRecord : public SymbolTableRecord {
 public:
  static constexpr std::string_view kMarker = "AcDbLayerTableRecord";
  // A negative colour number means the layer is off; color() is its magnitude.
  bool is_off() const { return integer(kMarker, 62, 7) < 0; }
  void set_is_off(bool off);
  bool is_frozen() const { return (flags() & 1) != 0; }
  void set_is_frozen(bool frozen);
  bool is_locked() const { return (flags() & 4) != 0; }
  void set_is_locked(bool locked);
  Color color() const;
  void set_color(const Color& color);
  std::string linetype() const { return text(kMarker, 6, "Continuous"); }
  int line_weight() const { return static_cast<int>(integer(kMarker, 370, kLineWeightDefault)); }
  bool is_plottable() const { return integer(kMarker, 290, 1) != 0; }

 private:
  void set_flag(int bit, bool on);
};

// What a TrueType text style names in its "ACAD" xdata.
struct FontDescription {
  std::string typeface;
  bool bold = false;
  bool italic = false;
  int charset = 0;
  int pitch_and_family = 0;
};

class TextStyleTableRecord : public SymbolTableRecord {
 public:
  static constexpr std::string_view kMarker = "AcDbTextStyleTableRecord";
  std::string file_name() const { return text(kMarker, 3); }
  std::string big_font_file_name() const { return text(kMarker, 4); }
  int flag_bits() const { return static_cast<int>(integer(kMarker, 71, 0)); }
  bool is_shape_file() const { return (flags() & 1) != 0; }
  double text_size() const { return real(kMarker, 40, 0.0); }
  double x_scale() const { return real(kMarker, 41, 1.0); }
  double prior_size() const { return real(kMarker, 42, 2.5); }
  // Radians (stored in degrees).
  double obliquing_angle() const;
  // The TrueType font of the style from its ACAD xdata; an empty typeface when it has none.
  FontDescription font() const;
};

class LinetypeTableRecord : public SymbolTableRecord {
 public:
  static constexpr std::string_view kMarker = "AcDbLinetypeTableRecord";
  std::string comments() const { return text(kMarker, 3); }
  double pattern_length() const { return real(kMarker, 40, 0.0); }
  int num_dashes() const { return static_cast<int>(integer(kMarker, 73, 0)); }
  double dash_length_at(int index) const;
};

class BlockBegin;
class BlockEnd;

// A block: its BLOCK_RECORD, the BLOCK and ENDBLK records of the BLOCKS section, and the
// entities it owns in file order (for model space and the active paper space those of the
// ENTITIES section).
class BlockTableRecord : public SymbolTableRecord {
 public:
  static constexpr std::string_view kMarker = "AcDbBlockTableRecord";
  bool is_model_space() const;
  bool is_paper_space() const;  // any layout block (*Paper_Space, *Paper_Space0, ...)
  bool is_layout() const { return is_model_space() || is_paper_space(); }
  bool is_anonymous() const;
  bool has_attribute_definitions() const;
  // External references: the path in the BLOCK record (group 1) and its flags.
  bool is_from_external_reference() const;
  bool is_from_overlay_reference() const;
  std::string path_name() const;
  Point3d origin() const;
  ObjectId layout_id() const;

  BlockBegin* block_begin() const;
  BlockEnd* block_end() const;
  ObjectId block_begin_id() const { return begin_; }
  ObjectId block_end_id() const { return end_; }
  // Entity ids in order: every live one, and erased ones the block has not swept out yet
  // (callers skip erased ones). An erase may sweep: the list is not to be walked across one.
  const std::vector<ObjectId>& entities() const { return entities_; }
  // Every entity the block holds in order, erased ones included.
  std::vector<ObjectId> entities_with_erased() const;
  // Live entities in order (erased ones and sub-entities left out).
  std::vector<ObjectId> live_entities() const;

  // Where an external reference stands in this session; a drawing read from a file holds
  // its references unresolved until they are loaded (xrefs.h). kNotAnXref for other blocks.
  enum class XrefStatus { kNotAnXref, kUnresolved, kResolved, kUnloaded, kFileNotFound };
  XrefStatus xref_status() const {
    return is_from_external_reference() ? xref_status_ : XrefStatus::kNotAnXref;
  }
  void set_xref_status(XrefStatus status) { xref_status_ = status; }
  // True for the block of a reference and the blocks it depends on while they hold what
  // was loaded from the reference's file: that content is not saved with the drawing.
  bool holds_loaded_xref_content() const { return loaded_xref_content_; }
  void set_holds_loaded_xref_content(bool holds) { loaded_xref_content_ = holds; }

  void set_block_records(ObjectId begin, ObjectId end) {
    begin_ = begin;
    end_ = end;
  }
  void append_entity(ObjectId id);
  // Room for `count` entities in all (the DXF reader's estimate for a large block).
  void reserve_entities(size_t count);
  // Database bookkeeping (erase and unerase) for an entity this block owns. Once erased
  // ones make up half of entities(), they are swept out of it, so that a block redefined
  // again and again is walked at the cost of what it holds now; an entity unerased after
  // that goes back to its place.
  void note_erased();
  void note_unerased(ObjectId id);

 private:
  // Moves the erased entities this block owns out of entities_ into swept_.
  void sweep_erased();

  ObjectId begin_;
  ObjectId end_;
  std::vector<ObjectId> entities_;
  // Each entity's place in the order of the block (ascending along entities_), so that a
  // swept-out one finds its way back between the others.
  std::vector<std::uint32_t> places_;
  std::uint32_t next_place_ = 0;
  // Swept-out (erased) entities by serial: their places.
  std::unordered_map<std::uint32_t, std::uint32_t> swept_;
  // Erased entities noted since the last sweep (an estimate: some may be live again).
  size_t erased_unswept_ = 0;
  XrefStatus xref_status_ = XrefStatus::kUnresolved;
  bool loaded_xref_content_ = false;
};

// The BLOCK and ENDBLK records.
class BlockBegin : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbBlockBegin";
  std::string name() const { return text(kMarker, 2); }
  int block_flags() const { return static_cast<int>(integer(kMarker, 70, 0)); }
  Point3d base_point() const { return point(kMarker, 10); }
  std::string xref_path() const { return text(kMarker, 1); }
};

class BlockEnd : public Entity {};

}  // namespace platform::cad

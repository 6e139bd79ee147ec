// Non-graphical objects of the OBJECTS section that the plug-ins read: dictionaries (with
// default), xrecords, layouts with their plot settings. Other object types keep their tags.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cad/db/db_object.h"

namespace platform::cad {

class Dictionary : public DbObject {
 public:
  static constexpr std::string_view kMarker = "AcDbDictionary";
  struct Entry {
    std::string name;
    Handle handle;
    bool hard_owned = false;  // group 360 rather than 350
  };
  std::vector<Entry> entries() const;
  // The entry named `name` (names compare with case, as AutoCAD's dictionaries do for
  // their keys); null when none.
  ObjectId get_at(std::string_view name) const;
  bool has(std::string_view name) const { return !get_at(name).is_null(); }
  // Adds an entry or points an existing one elsewhere.
  void set_at(std::string_view name, Handle handle);
  // Removes the entry; false when there was none.
  bool remove(std::string_view name);
  bool is_hard_owner() const { return integer(kMarker, 280, 0) != 0; }
  int merge_style() const { return static_cast<int>(integer(kMarker, 281, 1)); }
};

class DictionaryWithDefault : public Dictionary {
 public:
  Handle default_handle() const { return handle_at("AcDbDictionaryWithDefault", 340); }
};

class Xrecord : public DbObject {
 public:
  static constexpr std::string_view kMarker = "AcDbXrecord";
  // The data tags, without the leading cloning flag (group 280).
  std::vector<dxf::Tag> data() const;
  void set_data(const std::vector<dxf::Tag>& data);
  int merge_style() const { return static_cast<int>(integer(kMarker, 280, 1)); }
};

class PlotSettings : public DbObject {
 public:
  static constexpr std::string_view kMarker = "AcDbPlotSettings";
  std::string page_setup_name() const { return text(kMarker, 1); }
  std::string plot_config_name() const { return text(kMarker, 2); }
  std::string canonical_media_name() const { return text(kMarker, 4); }
  std::string plot_view_name() const { return text(kMarker, 6); }
  std::string current_style_sheet() const { return text(kMarker, 7); }
  int plot_layout_flags() const { return static_cast<int>(integer(kMarker, 70, 0)); }
  // 0 inches, 1 millimetres, 2 pixels.
  int plot_paper_units() const { return static_cast<int>(integer(kMarker, 72, 0)); }
  // 0 none, 1 90 degrees counter-clockwise, 2 upside down, 3 90 degrees clockwise.
  int plot_rotation() const { return static_cast<int>(integer(kMarker, 73, 0)); }
  int plot_type() const { return static_cast<int>(integer(kMarker, 74, 0)); }
  int std_scale_type() const { return static_cast<int>(integer(kMarker, 75, 0)); }
  double numerator() const { return real(kMarker, 142, 1.0); }
  double denominator() const { return real(kMarker, 143, 1.0); }
  double paper_width() const { return real(kMarker, 44); }
  double paper_height() const { return real(kMarker, 45); }
};

class Layout : public PlotSettings {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbLayout";
  std::string layout_name() const { return text(kOwnMarker, 1); }
  int tab_order() const { return static_cast<int>(integer(kOwnMarker, 71, 0)); }
  Handle block_table_record_handle() const { return handle_at(kOwnMarker, 330); }
  ObjectId block_table_record() const;
};

}  // namespace platform::cad

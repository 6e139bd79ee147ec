// New symbol table records, blocks and objects made through the database's API.
#include <algorithm>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/entities/entity.h"

namespace platform::cad {

namespace {

// AutoCAD's longest symbol name, in bytes.
constexpr size_t kMaxSymbolNameBytes = 255;
// "*" is among them, so the star of an anonymous block name has to be taken off before the check.
constexpr std::string_view kForbiddenNameChars = "<>/\\\":;?*|,=`";

// The own subclass marker of each table's records.
std::string_view record_marker(std::string_view table_name) {
  // Table names are compared exactly, in upper case. An unknown one gives an empty marker, which
  // add_table_record reports as a missing table.
  if (table_name == "LAYER")
    return LayerTableRecord::kMarker;
  if (table_name == "STYLE")
    return TextStyleTableRecord::kMarker;
  if (table_name == "LTYPE")
    return LinetypeTableRecord::kMarker;
  if (table_name == "BLOCK_RECORD")
    return BlockTableRecord::kMarker;
  if (table_name == "APPID")
    return "AcDbRegAppTableRecord";
  if (table_name == "DIMSTYLE")
    return "AcDbDimStyleTableRecord";
  if (table_name == "VPORT")
    return "AcDbViewportTableRecord";
  if (table_name == "VIEW")
    return "AcDbViewTableRecord";
  if (table_name == "UCS")
    return "AcDbUCSTableRecord";
  return {};
}

bool is_valid_symbol_name(std::string_view name) {
  // The limit counts bytes, so a name in a multibyte encoding reaches it with fewer characters.
  if (name.empty() || name.size() > kMaxSymbolNameBytes)
    return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20 ||
           kForbiddenNameChars.find(c) != std::string_view::npos;
  });
}

bool has_code(const std::vector<dxf::Tag>& tags, int code) {
  return std::any_of(tags.begin(), tags.end(), [&](const dxf::Tag& t) { return t.code == code; });
}

}  // namespace

// Gives the object to the database, then assigns the next free handle and indexes it by that
// handle. It does no write check itself; the public methods here make that check before reaching
// it.
ObjectId Database::add_with_new_handle(std::unique_ptr<DbObject> object, std::string dxf_name) {
  // Taken before the move, since the unique_ptr is empty afterwards and the handle still has to be
  // set.
  DbObject* raw = object.get();
  ObjectId id = add_object(std::move(object), std::move(dxf_name));
  Handle handle{next_handle_++};
  raw->set_handle(handle);
  by_handle_.insert(handle.value, id.serial());
  return id;
}

// Every check comes before the first change, so a refused record leaves the table as it was and
// uses up no handle. The add_ methods for layers, text styles, application ids and blocks all go
// through here.
Result<ObjectId> Database::add_table_record(std::string_view table_name, std::string_view name,
                                            std::vector<dxf::Tag> own_tags) {
  if (Result<void> allowed = check_write(); !allowed.ok())
    return allowed.error();
  SymbolTable* table = symbol_table(table_name);
  std::string_view marker = record_marker(table_name);
  if (table == nullptr || marker.empty()) {
    return Error{kStatusInvalidInput,
                 "the drawing has no table " + std::string(table_name) + " to add to"};
  }
  // Blocks may be anonymous: "*D4", "*U2" (a "*" and a name).
  const bool anonymous_block = table_name == "BLOCK_RECORD" && name.size() > 1 && name[0] == '*';
  // "*D4" is checked as "D4". A lone "*" is not stripped and fails on the star, as does a starred
  // name in another table.
  if (!is_valid_symbol_name(anonymous_block ? name.substr(1) : name)) {
    return Error{kStatusInvalidInput, "\"" + std::string(name) + "\" is not a valid " +
                                          std::string(table_name) + " name"};
  }
  // The lookup ignores case and erased records: "Walls" is refused while "WALLS" is live, and
  // accepted once that one is erased.
  if (table->has(name)) {
    return Error{kStatusDuplicateRecordName,
                 std::string(table_name) + " \"" + std::string(name) + "\" exists already"};
  }
  // Both markers come before the name, because SymbolTableRecord finds its own tags by the second
  // one.
  std::vector<dxf::Tag> tags{dxf::handle_tag(330, table->handle().value),
                             {100, std::string(kAcDbSymbolTableRecord)},
                             {100, std::string(marker)},
                             {2, std::string(name)}};
  // A block record carries no flags of its own (its 70 is the insertion units).
  if (table_name != "BLOCK_RECORD" && !has_code(own_tags, 70))
    tags.push_back(dxf::integer_tag(70, 0));
  // The caller's tags go last, so extended data at their end, as add_text_style passes it, stays
  // behind all subclass tags.
  std::move(own_tags.begin(), own_tags.end(), std::back_inserter(tags));
  // create_object gets the tags while they are still filled; the next statement moves them into
  // the record.
  std::unique_ptr<DbObject> record = create_object(RecordPlace::kTableRecord, table_name, tags);
  record->mutable_tags() = std::move(tags);
  ObjectId id = add_with_new_handle(std::move(record), std::string(table_name));
  // Listing the id in the table is what lets get_at find the record by name.
  table->add_record(id);
  return id;
}

Result<ObjectId> Database::add_layer(std::string_view name, const Color& color,
                                     std::string_view linetype, int line_weight) {
  // The index is written for a true colour too, so 62 always holds a usable number, with 420
  // beside it for the exact colour.
  int index = color.color_index();
  if (index <= 0 || index >= kColorByLayer)
    index = 7;  // layers have no by-layer or by-block colour
  std::vector<dxf::Tag> tags{dxf::integer_tag(62, index)};
  if (color.method() == Color::Method::kTrueColor)
    tags.push_back(dxf::integer_tag(420, color.rgb()));
  tags.push_back({6, std::string(linetype)});
  tags.push_back(dxf::integer_tag(370, line_weight));
  // The layer's plot style is the drawing's default one ("Normal"), as in a new drawing.
  if (auto* root = object_as<Dictionary>(root_dictionary_)) {
    // Without this dictionary, or with a null default in it, the layer simply gets no 390 tag.
    if (auto* styles = object_as<DictionaryWithDefault>(root->get_at("ACAD_PLOTSTYLENAME"))) {
      if (!styles->default_handle().is_null())
        tags.push_back(dxf::handle_tag(390, styles->default_handle().value));
    }
  }
  return add_table_record("LAYER", name, std::move(tags));
}

Result<ObjectId> Database::add_text_style(std::string_view name, std::string_view font_file,
                                          std::string_view big_font_file,
                                          const FontDescription& font) {
  // The font is stored as extended data under "ACAD", and DXF expects the application name of such
  // data to be registered in the APPID table. Hence the name is added first, and a failure there
  // ends the call before the style is made.
  if (!font.typeface.empty()) {
    if (SymbolTable* appids = symbol_table("APPID"); appids && !appids->has("ACAD")) {
      Result<ObjectId> acad = add_appid("ACAD");
      if (!acad.ok())
        return acad.error();
    }
  }
  std::vector<dxf::Tag> tags{dxf::real_tag(40, 0.0),         dxf::real_tag(41, 1.0),
                             dxf::real_tag(50, 0.0),         dxf::integer_tag(71, 0),
                             dxf::real_tag(42, 2.5),         {3, std::string(font_file)},
                             {4, std::string(big_font_file)}};
  if (!font.typeface.empty()) {
    // The reverse of TextStyleTableRecord::font(): charset 0x80 with pitch and family 0x31 gives
    // 0x8031, and bold makes it 0x2008031. The masks keep each number within its own byte.
    std::uint32_t flags = (static_cast<std::uint32_t>(font.charset & 0xFF) << 8) |
                          static_cast<std::uint32_t>(font.pitch_and_family & 0xFF);
    if (font.italic)
      flags |= 0x1000000u;
    if (font.bold)
      flags |= 0x2000000u;
    // 1001 has to open the group, and nothing but extended data may follow it, so these tags are
    // added last. An empty typeface writes none of them, and font() then returns an empty
    // typeface.
    tags.push_back({1001, "ACAD"});
    tags.push_back({1000, font.typeface});
    tags.push_back(dxf::integer_tag(1071, flags));
  }
  return add_table_record("STYLE", name, std::move(tags));
}

Result<ObjectId> Database::add_appid(std::string_view name) {
  return add_table_record("APPID", name);
}

Result<ObjectId> Database::add_block(std::string_view name, const Point3d& origin) {
  // The zero 340 means no layout yet, and the 70 here is the insertion units, not flags.
  Result<ObjectId> added = add_table_record("BLOCK_RECORD", name,
                                            {dxf::handle_tag(340, 0), dxf::integer_tag(70, 0),
                                             dxf::integer_tag(280, 1), dxf::integer_tag(281, 0)});
  // Returns before BLOCK and ENDBLK are made, so a refused name leaves no stray records behind.
  if (!added.ok())
    return added;
  auto* record = object_as<BlockTableRecord>(added.value());
  // BLOCK and ENDBLK both name the block record as owner in their 330, so the record must have its
  // handle by now.
  std::string owner = record->handle().text();
  // front() needs a non-empty name, which add_table_record has already enforced.
  bool anonymous = name.front() == '*';
  // Bit 1 of the 70 is what is_anonymous() reads back. The external reference bits stay clear and
  // the path in group 1 is empty, so this is an ordinary block.
  ObjectId begin = add_with_new_handle(new_entity("BLOCK", {{330, owner},
                                                            {100, std::string(kAcDbEntity)},
                                                            {8, "0"},
                                                            {100, std::string(BlockBegin::kMarker)},
                                                            {2, std::string(name)},
                                                            dxf::integer_tag(70, anonymous ? 1 : 0),
                                                            dxf::real_tag(10, origin.x),
                                                            dxf::real_tag(20, origin.y),
                                                            dxf::real_tag(30, origin.z),
                                                            {3, std::string(name)},
                                                            {1, ""}}),
                                       "BLOCK");
  ObjectId end = add_with_new_handle(
      new_entity("ENDBLK",
                 {{330, owner}, {100, std::string(kAcDbEntity)}, {8, "0"}, {100, "AcDbBlockEnd"}}),
      "ENDBLK");
  // Until this link is set, block_begin() and block_end() cannot reach the two new records.
  record->set_block_records(begin, end);
  block_order_.push_back(added.value());
  return added;
}

// Adds an object to the OBJECTS section under a new handle. The owner is recorded as a 330 tag; an
// entry in the owner, such as a dictionary key, is not made by this method.
Result<ObjectId> Database::append_object(std::string_view dxf_name, std::vector<dxf::Tag> tags,
                                         ObjectId owner) {
  if (Result<void> allowed = check_write(); !allowed.ok())
    return allowed.error();
  // SECTION and EOF are structural keywords of a DXF file and would break its layout if written as
  // an object.
  if (dxf_name.empty() || dxf_name == "SECTION" || dxf_name == "EOF") {
    return Error{kStatusInvalidInput, "\"" + std::string(dxf_name) + "\" is not an object type"};
  }
  DbObject* owner_object = object(owner);
  // A null owner is allowed and written as handle 0; an id that is set but finds no object is an
  // error.
  if (!owner.is_null() && owner_object == nullptr)
    return Error{kStatusHandleNotFound, "the owner is not in this drawing"};
  // The owner goes in front of the caller's tags, ahead of any subclass marker they contain.
  tags.insert(tags.begin(), dxf::handle_tag(330, owner_object ? owner_object->handle().value : 0));
  std::unique_ptr<DbObject> made = create_object(RecordPlace::kObject, dxf_name, tags);
  made->mutable_tags() = std::move(tags);
  ObjectId id = add_with_new_handle(std::move(made), std::string(dxf_name));
  objects_section_.push_back(id);
  return id;
}

}  // namespace platform::cad

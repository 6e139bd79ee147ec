/*
 * Reads and edits symbol table records straight from their DXF tag lists, and keeps the entity
 * list of a block in order through erase and unerase. Name and flag access first finds where the
 * record's own subclass starts, while the layer, style and linetype accessors look codes up by
 * subclass marker. Block queries mostly go to the linked BLOCK record and fall back to a default
 * when it is absent. Erased entities stay in a block's list until they make up half of it, then
 * move to a side map with their place numbers, which lets an unerase put them back.
 */
#include "platform/cad/db/symbol_tables.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cad/db/object_lookup.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

// Index of the first tag of the record's own subclass: after the second 100 marker (the
// first is AcDbSymbolTableRecord), or after the first when there is only one.
size_t own_subclass_begin(const DbObject& record) {
  const size_t n = record.tag_count();
  size_t first = n;
  for (size_t i = 0; i < n; ++i) {
    // Code 1001 opens the extended data, where a 100 no longer marks a subclass.
    if (record.tag_code(i) == 1001)
      break;
    if (record.tag_code(i) != 100)
      continue;
    // For the tags 330, 100 AcDbSymbolTableRecord, 100 AcDbLayerTableRecord, 2, the marker at
    // index 2 ends the search and 3 is returned.
    if (record.tag_value(i) != kAcDbSymbolTableRecord)
      return i + 1;
    if (first == n)
      first = i + 1;
  }
  // Without a marker the whole tag list counts as the record's own.
  return first == n ? 0 : first;
}

}  // namespace

// Scans in file order, so the first live match wins. Skipping erased records frees their names for
// reuse.
ObjectId SymbolTable::get_at(std::string_view name) const {
  Database* db = database();
  if (db == nullptr)
    return {};
  for (ObjectId id : records_) {
    auto* record = object_in_as<SymbolTableRecord>(db, id);
    if (record != nullptr && !record->is_erased() &&
        text::equals_ignore_case(record->name(), name)) {
      return id;
    }
  }
  return {};
}

std::string SymbolTableRecord::name() const {
  for (size_t i = own_subclass_begin(*this), n = tag_count(); i < n; ++i) {
    if (tag_code(i) == 1001)
      break;
    if (tag_code(i) == 2)
      return std::string(tag_value(i));
  }
  return {};
}

// Overwrites the first group 2 value ahead of the extended data; a record without that tag is left
// unchanged.
void SymbolTableRecord::set_name(std::string_view name) {
  std::vector<dxf::Tag>& all = mutable_tags();
  for (size_t i = own_subclass_begin(*this); i < all.size(); ++i) {
    if (all[i].code == 1001)
      break;
    if (all[i].code == 2) {
      all[i].value = name;
      return;
    }
  }
}

int SymbolTableRecord::flags() const {
  for (size_t i = own_subclass_begin(*this), n = tag_count(); i < n; ++i) {
    if (tag_code(i) == 1001)
      break;
    if (tag_code(i) == 70)
      return static_cast<int>(dxf::parse_integer(tag_value(i)).value_or(0));
  }
  return 0;
}

void SymbolTableRecord::set_flags(int value) {
  std::vector<dxf::Tag>& all = mutable_tags();
  size_t i = own_subclass_begin(*this);
  size_t end = i;
  // Stops at the next subclass or the extended data, so a 70 belonging to either is not
  // overwritten.
  for (; i < all.size() && all[i].code != 1001 && all[i].code != 100; ++i) {
    if (all[i].code == 70) {
      all[i].value = dxf::format_integer(value);
      return;
    }
    end = i + 1;
  }
  // No 70 was found, so one goes in after the last tag of the own subclass. With own tags at
  // indexes 3 and 4 and a 1001 at 5, end is 5 and the new tag lands just before the 1001.
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(end), dxf::integer_tag(70, value));
}

// Changes one bit and keeps the others: flags 5 with bit 4 turned off become 1.
void LayerTableRecord::set_flag(int bit, bool on) {
  int value = flags();
  set_integer(kMarker, 70, on ? (value | bit) : (value & ~bit));
}

void LayerTableRecord::set_is_frozen(bool frozen) {
  set_flag(1, frozen);
}
void LayerTableRecord::set_is_locked(bool locked) {
  set_flag(4, locked);
}

void LayerTableRecord::set_is_off(bool off) {
  // The magnitude survives switching: colour 3 is stored as -3 while off and as 3 again when on. A
  // layer without a 62 counts as 7.
  int index = std::abs(static_cast<int>(integer(kMarker, 62, 7)));
  set_integer(kMarker, 62, off ? -index : index);
}

Color LayerTableRecord::color() const {
  int index = std::abs(static_cast<int>(integer(kMarker, 62, 7)));
  // A 420 tag takes precedence for the colour, and the index from 62 is carried along with it.
  if (const dxf::Tag* true_color = find(kMarker, 420)) {
    return Color::from_true_color_value(dxf::parse_integer(true_color->value).value_or(0))
        .with_index(index);
  }
  return Color::from_index(index);
}

void LayerTableRecord::set_color(const Color& color) {
  // Read before 62 is rewritten, because the off state exists only as the sign of that value.
  bool off = is_off();
  if (color.method() == Color::Method::kTrueColor) {
    // 62 is not touched here, so its sign still says whether the layer is off.
    set_integer(kMarker, 420, color.rgb());
    return;
  }
  // A leftover 420 would keep overriding the new index in color().
  remove_code(kMarker, 420);
  int index = color.color_index();
  if (index <= 0 || index >= kColorByLayer)
    index = 7;  // layers have no by-layer colour
  set_integer(kMarker, 62, off ? -index : index);
}

double TextStyleTableRecord::obliquing_angle() const {
  return degrees_to_radians(real(kMarker, 50, 0.0));
}

FontDescription TextStyleTableRecord::font() const {
  FontDescription font;
  std::vector<dxf::Tag> acad = xdata("ACAD");
  for (const dxf::Tag& tag : acad) {
    if (tag.code == 1000 && font.typeface.empty())
      font.typeface = tag.value;
    if (tag.code == 1071) {
      // Packed as Database::add_text_style writes it: 0x2008031 gives bold, charset 0x80 and pitch
      // and family 0x31.
      auto flags = static_cast<std::uint32_t>(dxf::parse_integer(tag.value).value_or(0));
      font.italic = (flags & 0x1000000u) != 0;
      font.bold = (flags & 0x2000000u) != 0;
      font.charset = static_cast<int>((flags >> 8) & 0xFFu);
      font.pitch_and_family = static_cast<int>(flags & 0xFFu);
    }
  }
  return font;
}

double LinetypeTableRecord::dash_length_at(int index) const {
  // The index selects among the repeated 49 tags; a dash that is not found has length 0.0.
  const dxf::Tag* tag = find(kMarker, 49, static_cast<size_t>(index));
  return tag ? dxf::parse_real(tag->value).value_or(0.0) : 0.0;
}

bool BlockTableRecord::is_model_space() const {
  return text::equals_ignore_case(name(), "*Model_Space");
}

bool BlockTableRecord::is_paper_space() const {
  std::string n = name();
  return n.size() >= 12 &&
         text::equals_ignore_case(std::string_view(n).substr(0, 12), "*Paper_Space");
}

bool BlockTableRecord::is_anonymous() const {
  BlockBegin* begin = block_begin();
  // The flag in the BLOCK record decides; the leading "*" of the name is consulted only when there
  // is no such record.
  return begin ? (begin->block_flags() & 1) != 0 : (!name().empty() && name()[0] == '*');
}

bool BlockTableRecord::has_attribute_definitions() const {
  BlockBegin* begin = block_begin();
  return begin && (begin->block_flags() & 2) != 0;
}

bool BlockTableRecord::is_from_external_reference() const {
  BlockBegin* begin = block_begin();
  return begin && (begin->block_flags() & 4) != 0;
}

bool BlockTableRecord::is_from_overlay_reference() const {
  BlockBegin* begin = block_begin();
  return begin && (begin->block_flags() & 8) != 0;
}

std::string BlockTableRecord::path_name() const {
  BlockBegin* begin = block_begin();
  return begin ? begin->xref_path() : std::string();
}

Point3d BlockTableRecord::origin() const {
  BlockBegin* begin = block_begin();
  return begin ? begin->base_point() : Point3d{};
}

ObjectId BlockTableRecord::layout_id() const {
  return lookup_in(database(), handle_at(kMarker, 340));
}

BlockBegin* BlockTableRecord::block_begin() const {
  return object_in_as<BlockBegin>(database(), begin_);
}

BlockEnd* BlockTableRecord::block_end() const {
  return object_in_as<BlockEnd>(database(), end_);
}

std::vector<ObjectId> BlockTableRecord::live_entities() const {
  std::vector<ObjectId> ids;
  Database* db = database();
  if (db == nullptr)
    return ids;
  // erased_unswept_ is an estimate that may exceed the list size, and the min keeps the unsigned
  // subtraction from wrapping.
  ids.reserve(entities_.size() - std::min(erased_unswept_, entities_.size()));
  for (ObjectId id : entities_) {
    DbObject* object = object_in(db, id);
    if (object != nullptr && !object->is_erased())
      ids.push_back(id);
  }
  return ids;
}

std::vector<ObjectId> BlockTableRecord::entities_with_erased() const {
  if (swept_.empty())
    return entities_;
  std::vector<std::pair<std::uint32_t, ObjectId>> placed;
  placed.reserve(entities_.size() + swept_.size());
  for (size_t i = 0; i < entities_.size(); ++i)
    placed.emplace_back(places_[i], entities_[i]);
  for (const auto& [serial, place] : swept_)
    placed.emplace_back(place, ObjectId(database(), serial));
  // The map yields swept entities in no set order, so places restore it: listed places 0 and 2 and
  // a swept 1 come out as 0, 1, 2. Places are handed out once each, so there are no ties.
  std::sort(placed.begin(), placed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ObjectId> ids;
  ids.reserve(placed.size());
  for (const auto& entry : placed)
    ids.push_back(entry.second);
  return ids;
}

void BlockTableRecord::append_entity(ObjectId id) {
  entities_.push_back(id);
  // Grows in step with entities_. The counter does not go back after a sweep, so places stay
  // ascending and a swept entity's place is not given to another.
  places_.push_back(next_place_++);
}

void BlockTableRecord::reserve_entities(size_t count) {
  entities_.reserve(count);
  places_.reserve(count);
}

void BlockTableRecord::note_erased() {
  ++erased_unswept_;
  // With 5 entities the second erase gives 4 and does nothing; the third gives 6 and sweeps.
  // Waiting for half spreads the cost of the full pass over many erases.
  if (erased_unswept_ * 2 >= entities_.size())
    sweep_erased();
}

void BlockTableRecord::note_unerased(ObjectId id) {
  auto swept = swept_.find(id.serial());
  if (swept == swept_.end())
    return;  // still in entities_, where it shows again as it is live
  // Copied out first, as erasing the map entry invalidates the iterator.
  const std::uint32_t place = swept->second;
  swept_.erase(swept);
  // Relies on places_ being ascending: place 1 going back into 0, 3, 4 is inserted at index 1.
  const auto at = std::lower_bound(places_.begin(), places_.end(), place);
  // entities_ goes first because inserting into places_ invalidates `at`, from which the index is
  // computed.
  entities_.insert(entities_.begin() + (at - places_.begin()), id);
  places_.insert(at, place);
}

void BlockTableRecord::sweep_erased() {
  Database* db = database();
  if (db == nullptr)
    return;
  const Handle own = handle();
  size_t kept = 0;
  size_t erased_kept = 0;
  // Compacts both lists in place and keeps their order. kept never passes i, so no unread entry is
  // overwritten.
  for (size_t i = 0; i < entities_.size(); ++i) {
    const DbObject* object = object_in(db, entities_[i]);
    if (object != nullptr && object->is_erased()) {
      // An entity listed here that names another block as its owner stays: unerase finds
      // the block of a swept-out entity by its owner.
      if (object->owner_handle() == own) {
        swept_.emplace(entities_[i].serial(), places_[i]);
        continue;
      }
      ++erased_kept;
    }
    entities_[kept] = entities_[i];
    places_[kept] = places_[i];
    ++kept;
  }
  entities_.resize(kept);
  places_.resize(kept);
  // Replaces the estimate with the exact number of erased entities still listed.
  erased_unswept_ = erased_kept;
}

}  // namespace platform::cad

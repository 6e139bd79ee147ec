/*
 * Reads and edits text entities straight from their DXF tags, so no second copy of a value has to
 * be kept in step. Angles stored in degrees come out in radians, and a style name is turned into
 * an id through the owning database. MTEXT contents are joined from pieces on reading and cut into
 * pieces again on writing.
 */
#include "platform/cad/entities/text_entities.h"

#include <cmath>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

namespace {

// AutoCAD splits long MTEXT contents into pieces of this many bytes (groups 3, then 1).
constexpr size_t kMTextChunkBytes = 250;

// Gives a null id when the object is in no database, so a freshly cloned entity can be asked for
// its style.
ObjectId style_named(const DbObject& object, const std::string& name) {
  Database* db = object.database();
  SymbolTable* styles = db ? db->text_style_table() : nullptr;
  return styles ? styles->get_at(name) : ObjectId{};
}

}  // namespace

double Text::rotation() const {
  return degrees_to_radians(real(kMarker, 50, 0.0));
}
Vector3d Text::normal() const {
  // Without group 210 the text lies in the world's plane, so z is returned instead of a zero
  // vector.
  if (find_index(kMarker, 210) == kNotFound)
    return {0, 0, 1};
  const Point3d p = point(kMarker, 210);
  return {p.x, p.y, p.z};
}
double Text::oblique() const {
  return degrees_to_radians(real(kMarker, 51, 0.0));
}
ObjectId Text::text_style() const {
  return style_named(*this, text_style_name());
}

// Group 1 is held back and added last, so the result does not depend on where it stands among the
// group 3 pieces.
std::string MText::contents() const {
  std::string out;
  std::string last;
  for (const Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tag_code(i) == 3)
        out += tag_value(i);
      if (tag_code(i) == 1)
        last = tag_value(i);
    }
  }
  return out + last;
}

// Does nothing when the MTEXT subclass is missing. `contents` must not view this entity's own
// tags: they are erased before it is copied.
void MText::set_contents(std::string_view contents) {
  std::vector<Span> spans = subclass_spans(kMarker);
  if (spans.empty())
    return;
  std::vector<dxf::Tag>& all = mutable_tags();
  size_t at = spans.front().end;
  // Going backwards keeps the indexes still to visit valid after an erase, and leaves `at` on the
  // first removed tag, where the new pieces go.
  for (size_t i = spans.front().end; i-- > spans.front().begin;) {
    if (all[i].code == 1 || all[i].code == 3) {
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
      at = i;
    }
  }
  std::vector<dxf::Tag> pieces;
  while (contents.size() > kMTextChunkBytes) {
    size_t cut = kMTextChunkBytes;
    // Steps back over UTF-8 continuation bytes so that no character is split: a two-byte character
    // at bytes 249 and 250 moves whole to the next piece.
    while (cut > 0 && (static_cast<unsigned char>(contents[cut]) & 0xC0) == 0x80)
      --cut;
    pieces.push_back(dxf::Tag{3, std::string(contents.substr(0, cut))});
    contents.remove_prefix(cut);
  }
  // The rest goes in group 1, even when empty: 600 ASCII bytes give 250 and 250 in group 3, then
  // 100 here.
  pieces.push_back(dxf::Tag{1, std::string(contents)});
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
}

double MText::rotation() const {
  if (find_index(kMarker, 11) != kNotFound) {
    Point3d direction = point(kMarker, 11);
    return std::atan2(direction.y, direction.x);
  }
  return degrees_to_radians(real(kMarker, 50, 0.0));
}

ObjectId MText::text_style() const {
  return style_named(*this, text_style_name());
}

void register_text_kinds(EntityKinds& kinds) {
  kinds.add<Text>("TEXT");
  kinds.add<AttributeDefinition>("ATTDEF");
  kinds.add<Attribute>("ATTRIB");
  kinds.add<MText>("MTEXT");
}

}  // namespace platform::cad

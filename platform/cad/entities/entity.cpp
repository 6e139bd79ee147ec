/*
 * Reads and writes an entity's colour as tags: a true colour in 420 outranks the index in 62, and
 * a missing 62 reads as by-layer.
 */
#include "platform/cad/entities/entity.h"

namespace platform::cad {

const std::vector<ObjectId>& Entity::sub_entities() const {
  static const std::vector<ObjectId> kNone;
  // Sharing one empty list lets this return a reference without creating followers.
  return followers_ ? followers_->sub_entities : kNone;
}

bool Entity::has_same_data(const Entity&) const {
  return true;
}

Color Entity::color() const {
  int index = static_cast<int>(integer(kAcDbEntity, 62, kColorByLayer));
  if (size_t true_color = find_index(kAcDbEntity, 420); true_color != kNotFound) {
    return Color::from_true_color_value(dxf::parse_integer(tag_value(true_color)).value_or(0))
        .with_index(index);
  }
  return Color::from_index(index);
}

void Entity::set_color(const Color& color) {
  if (color.method() == Color::Method::kTrueColor) {
    set_integer(kAcDbEntity, 420, color.rgb());
    return;
  }
  // A leftover 420 would still win in color(), hiding the index written below.
  remove_code(kAcDbEntity, 420);
  remove_code(kAcDbEntity, 430);
  if (color.is_by_layer()) {
    remove_code(kAcDbEntity, 62);
  } else {
    set_integer(kAcDbEntity, 62, color.color_index());
  }
}

}  // namespace platform::cad

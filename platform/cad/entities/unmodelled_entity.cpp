/*
 * Gives entities without a class of their own a comparison and a bounding box, both worked out
 * from raw tags. own_values() cuts out the part of the record that belongs to the entity's own
 * kind and joins coordinates into points. has_same_data() compares two such lists in order, and
 * geom_extents() uses the points when no ACIS body yields a box.
 */
#include "platform/cad/entities/unmodelled_entity.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/cad/entities/acis_text.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

namespace {

constexpr int kXdataStart = 1001;
constexpr int kFirstPointCode = 10;
constexpr int kLastPointCode = 18;

bool is_place_code(int code) {
  return code >= kFirstPointCode && code <= kLastPointCode;
}

// Where the own tags begin: after the AcDbEntity subclass; after the head when the record
// has none.
size_t own_tags_begin(const DbObject& object) {
  // Handle, owner and the common entity properties lie before this index, so two entities
  // differing just in those still compare equal.
  const std::vector<DbObject::Span> entity = object.subclass_spans(kAcDbEntity);
  return entity.empty() ? object.subclass_spans(kHead).front().end : entity.front().end;
}

double real_or_zero(std::string_view text) {
  return dxf::parse_real(text).value_or(0.0);
}

// Equal values, or the same bits: a NaN read twice from one text is the same value.
bool same_real(double a, double b) {
  return a == b || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

// The text views point into this entity's tags, so the list must be dropped before the tags are
// edited.
std::vector<UnmodelledEntity::Value> UnmodelledEntity::own_values() const {
  std::vector<Value> values;
  const size_t n = tag_count();
  for (size_t i = own_tags_begin(*this); i < n && tag_code(i) != kXdataStart; ++i) {
    Value value;
    value.code = tag_code(i);
    if (!is_place_code(value.code)) {
      value.text = tag_value(i);
      values.push_back(value);
      continue;
    }
    value.is_point = true;
    value.point.x = real_or_zero(tag_value(i));
    // Tags 10, 20, 30 make one point, and the index moves past the ones used. A z counts just
    // after a y; a missing coordinate stays 0.
    if (i + 1 < n && tag_code(i + 1) == value.code + 10) {
      value.point.y = real_or_zero(tag_value(++i));
      if (i + 1 < n && tag_code(i + 1) == value.code + 20)
        value.point.z = real_or_zero(tag_value(++i));
    }
    values.push_back(value);
  }
  return values;
}

bool UnmodelledEntity::same_value(const Value& a, const Value& b) {
  if (a.code != b.code || a.is_point != b.is_point)
    return false;
  if (a.is_point) {
    return same_real(a.point.x, b.point.x) && same_real(a.point.y, b.point.y) &&
           same_real(a.point.z, b.point.z);
  }
  // Reals are compared as numbers, so "1.0" equals "1.00". If either fails to parse, the
  // comparison falls back to the written text.
  if (dxf::value_type(a.code) == dxf::ValueType::kReal) {
    const std::optional<double> x = dxf::parse_real(a.text);
    const std::optional<double> y = dxf::parse_real(b.text);
    if (x && y)
      return same_real(*x, *y);
  }
  return a.text == b.text;
}

std::optional<Extents3d> UnmodelledEntity::geom_extents() const {
  // A body that yields no box is not an error: the points among the tags are tried next.
  if (has_subclass(kAcDbModelerGeometry)) {
    if (std::optional<Extents3d> body = sat_extents(modeler_sat_text(*this)))
      return body;
  }
  std::optional<Extents3d> box;
  for (const Value& value : own_values()) {
    const Point3d& p = value.point;
    // One NaN or infinite coordinate would spoil the whole box, so such a point is left out.
    if (!value.is_point || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      continue;
    if (!box)
      box = Extents3d{p, p};
    else
      box->add(p);
  }
  return box;
}

bool UnmodelledEntity::has_same_data(const Entity& other) const {
  if (other.dxf_name() != dxf_name())
    return false;
  const auto* same_kind = dynamic_cast<const UnmodelledEntity*>(&other);
  if (same_kind == nullptr)
    return false;
  const std::vector<Value> mine = own_values();
  const std::vector<Value> theirs = same_kind->own_values();
  // Must come before the loop, which indexes both lists by the length of the first.
  if (mine.size() != theirs.size())
    return false;
  for (size_t i = 0; i < mine.size(); ++i) {
    if (!same_value(mine[i], theirs[i]))
      return false;
  }
  return true;
}

void register_unmodelled_kind(EntityKinds& kinds) {
  kinds.set_unmodelled(&make_entity<UnmodelledEntity>);
}

}  // namespace platform::cad

/*
 * Copies entities and places them elsewhere by rewriting their DXF tags. A Placement takes a base
 * point to a position with a scale and a turn about z; transform_entity() picks the groups to
 * change by the entity's class. explode() joins the two: it clones what a block holds and moves
 * the clones by the placement of the reference, leaving the block itself untouched. Errors come
 * back as results, and kinds with a single size, such as circles and text, refuse a scale that is
 * not uniform.
 */
#include "platform/cad/entity_edit.h"

#include <cmath>

#include "platform/cad/block_reference.h"
#include "platform/cad/curves.h"
#include "platform/cad/database.h"
#include "platform/cad/object_factory.h"
#include "platform/cad/other_entities.h"
#include "platform/cad/status.h"
#include "platform/cad/text_entities.h"

namespace platform::cad {

namespace {

Error cannot_scale(const Entity& entity) {
  return Error{kStatusInvalidInput,
               "a " + entity.dxf_name() + " cannot be scaled differently in x and y"};
}

// Rewrites every point of group `code` in `marker` (with its y and z when they follow).
void move_points(Entity& entity, std::string_view marker, int code, const Placement& placement) {
  // Values are replaced in place and no tag is added or removed, so the spans and indexes stay
  // valid throughout.
  std::vector<dxf::Tag>& tags = entity.mutable_tags();
  for (const DbObject::Span& span : entity.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags[i].code != code)
        continue;
      Point3d p{dxf::parse_real(tags[i].value).value_or(0), 0, 0};
      // The y and z must directly follow the x inside the same subclass. A missing one counts as 0
      // in the calculation and is not added to the record.
      bool has_y = i + 1 < span.end && tags[i + 1].code == code + 10;
      bool has_z = has_y && i + 2 < span.end && tags[i + 2].code == code + 20;
      if (has_y)
        p.y = dxf::parse_real(tags[i + 1].value).value_or(0);
      if (has_z)
        p.z = dxf::parse_real(tags[i + 2].value).value_or(0);
      Point3d q = placement.apply(p);
      tags[i].value = dxf::format_real(q.x);
      if (has_y)
        tags[i + 1].value = dxf::format_real(q.y);
      if (has_z)
        tags[i + 2].value = dxf::format_real(q.z);
    }
  }
}

void scale_real(Entity& entity, std::string_view marker, int code, double factor) {
  // An absent group stays absent, so a default is not turned into a written value.
  if (const dxf::Tag* tag = entity.find(marker, code))
    entity.set_real(marker, code, dxf::parse_real(tag->value).value_or(0) * factor);
}

// Takes radians but works on a group in degrees: 30 turned by pi/2 becomes 120. Unlike scale_real,
// it writes the group even when it was absent, counting from 0.
void turn_degrees(Entity& entity, std::string_view marker, int code, double radians) {
  entity.set_real(marker, code, entity.real(marker, code, 0.0) + radians_to_degrees(radians));
}

}  // namespace

// The order matters: offset from the base, scale, turn, then move. With base (1,0,0), scale 2, a
// quarter turn and position (10,0,0), the point (3,0,0) becomes offset 2, then 4 along x, then 4
// along y, and lands on (10,4,0).
Point3d Placement::apply(const Point3d& p) const {
  double x = (p.x - base.x) * scale.x;
  double y = (p.y - base.y) * scale.y;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  return {position.x + x * c - y * s, position.y + x * s + y * c,
          position.z + (p.z - base.z) * scale.z};
}

// A direction has no place, so base and position stay out of it. Its length does change with the
// scale: (1,0,0) at scale 2 and a quarter turn gives (0,2,0).
Vector3d Placement::apply(const Vector3d& v) const {
  double x = v.x * scale.x;
  double y = v.y * scale.y;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  return {x * c - y * s, x * s + y * c, v.z * scale.z};
}

// The filter applies just to the head, up to the first group 100. Later tags are copied unchanged,
// since codes such as 330 or 360 there are the entity's own data.
std::unique_ptr<Entity> clone_entity(const Entity& entity) {
  std::vector<dxf::Tag> tags;
  bool in_group = false;
  bool in_head = true;
  for (const dxf::Tag& tag : entity.tags()) {
    if (tag.code == 100)
      in_head = false;
    if (in_head) {
      // The handle, owner, reactors and extension dictionary belong to the original.
      if (tag.code == 102) {
        // An opening 102 starts with "{" and the closing one with "}", so this both enters and
        // leaves a group. The two marks are dropped along with what lies between them.
        in_group = !tag.value.empty() && tag.value.front() == '{';
        continue;
      }
      if (in_group || tag.code == 5 || tag.code == 330 || tag.code == 360)
        continue;
    }
    tags.push_back(tag);
  }
  return new_entity(entity.dxf_name(), std::move(tags));
}

// Changes the entity in place. The uniform scale check comes before the first write in the
// branches that have one, so a refused entity keeps its old tags. Text also catches attributes and
// attribute definitions, which derive from it.
Result<void> transform_entity(Entity& entity, const Placement& placement) {
  double factor = placement.scale.x;
  if (auto* line = dynamic_cast<Line*>(&entity)) {
    move_points(*line, Line::kMarker, 10, placement);
    move_points(*line, Line::kMarker, 11, placement);
  } else if (dynamic_cast<Circle*>(&entity) || dynamic_cast<Arc*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points(entity, Circle::kMarker, 10, placement);
    // The absolute value keeps the radius positive when the scale is negative.
    scale_real(entity, Circle::kMarker, 40, std::fabs(factor));
    if (dynamic_cast<Arc*>(&entity)) {
      // Centre and radius sit under the circle's marker, the start and end angles under the arc's
      // own.
      turn_degrees(entity, Arc::kMarker, 50, placement.rotation);
      turn_degrees(entity, Arc::kMarker, 51, placement.rotation);
    }
  } else if (auto* text = dynamic_cast<Text*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points(*text, Text::kMarker, 10, placement);
    move_points(*text, Text::kMarker, 11, placement);
    scale_real(*text, Text::kMarker, 40, std::fabs(factor));
    turn_degrees(*text, Text::kMarker, 50, placement.rotation);
  } else if (auto* mtext = dynamic_cast<MText*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    // Must be read before group 11 is removed, because rotation() prefers that direction to group
    // 50.
    double rotation = mtext->rotation();
    move_points(*mtext, MText::kMarker, 10, placement);
    scale_real(*mtext, MText::kMarker, 40, std::fabs(factor));
    scale_real(*mtext, MText::kMarker, 41, std::fabs(factor));
    // A direction left behind would override the angle written below. A text along (0,1,0) turned
    // by pi/2 ends with no group 11 and 180 in group 50.
    mtext->remove_code(MText::kMarker, 11);
    mtext->remove_code(MText::kMarker, 21);
    mtext->remove_code(MText::kMarker, 31);
    mtext->set_real(MText::kMarker, 50, radians_to_degrees(rotation + placement.rotation));
  } else if (auto* polyline = dynamic_cast<Polyline*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    // Vertices are 2D (10/20 only); the elevation moves with z.
    std::vector<dxf::Tag>& tags = polyline->mutable_tags();
    for (const DbObject::Span& span : polyline->subclass_spans(Polyline::kMarker)) {
      for (size_t i = span.begin; i + 1 < span.end; ++i) {
        // The bound on i + 1 keeps the look at the following y inside the subclass.
        if (tags[i].code == 10 && tags[i + 1].code == 20) {
          Point3d q = placement.apply(Point3d{dxf::parse_real(tags[i].value).value_or(0),
                                              dxf::parse_real(tags[i + 1].value).value_or(0), 0});
          tags[i].value = dxf::format_real(q.x);
          tags[i + 1].value = dxf::format_real(q.y);
        } else if (tags[i].code == 40 || tags[i].code == 41 || tags[i].code == 43) {
          tags[i].value =
              dxf::format_real(dxf::parse_real(tags[i].value).value_or(0) * std::fabs(factor));
        }
      }
    }
    // Skipped when z would come out the same, so a polyline without an elevation does not gain
    // one. Elevation 5 with base z 0, scale 2 and position z 1 becomes 11.
    if (placement.position.z != placement.base.z || placement.scale.z != 1) {
      polyline->set_real(Polyline::kMarker, 38,
                         placement.apply(Point3d{0, 0, polyline->elevation()}).z);
    }
  } else if (auto* ref = dynamic_cast<BlockReference*>(&entity)) {
    // An MINSERT keeps its values under a marker of its own; the changes must go to the subclass
    // they are read from.
    std::string_view marker =
        dynamic_cast<MInsertBlock*>(ref) ? MInsertBlock::kOwnMarker : BlockReference::kMarker;
    Scale3d s = ref->scale_factors();
    move_points(*ref, marker, 10, placement);
    ref->set_real(marker, 41, s.x * placement.scale.x);
    ref->set_real(marker, 42, s.y * placement.scale.y);
    ref->set_real(marker, 43, s.z * placement.scale.z);
    turn_degrees(*ref, marker, 50, placement.rotation);
  } else if (dynamic_cast<PointEntity*>(&entity)) {
    move_points(entity, PointEntity::kMarker, 10, placement);
  } else if (dynamic_cast<Solid*>(&entity) || dynamic_cast<Face*>(&entity)) {
    std::string_view marker = dynamic_cast<Solid*>(&entity) ? Solid::kMarker : Face::kMarker;
    // Four corners, from 10/20/30 to 13/23/33; move_points takes the y and z along with each x.
    for (int code = 10; code <= 13; ++code)
      move_points(entity, marker, code, placement);
  } else if (dynamic_cast<Leader*>(&entity)) {
    move_points(entity, Leader::kMarker, 10, placement);
  } else {
    return Error{kStatusWrongObjectType, "moving a " + entity.dxf_name() + " is not done yet"};
  }
  return Success{};
}

// The reference must be in a database, through which its block is found. The pieces belong to the
// caller and are not added to the database here. One piece that cannot be moved fails the whole
// call, and the copies made so far are freed.
Result<std::vector<std::unique_ptr<Entity>>> explode(const BlockReference& reference) {
  Database* db = reference.database();
  auto* block = db ? db->object_as<BlockTableRecord>(reference.block_table_record()) : nullptr;
  if (block == nullptr) {
    return Error{kStatusHandleNotFound, "block \"" + reference.block_name() + "\" not found"};
  }
  // The block's origin is the base, so it lands on the insertion point whatever the scale and
  // rotation.
  Placement placement{block->origin(), reference.position(), reference.scale_factors(),
                      reference.rotation()};
  std::vector<std::unique_ptr<Entity>> pieces;
  for (ObjectId id : block->live_entities()) {
    auto* entity = db->object_as<Entity>(id);
    if (entity == nullptr)
      continue;
    std::unique_ptr<Entity> copy = clone_entity(*entity);
    Result<void> moved = transform_entity(*copy, placement);
    if (!moved.ok())
      return moved.error();
    // A nested reference keeps its attributes, placed as it is.
    if (auto* nested = dynamic_cast<BlockReference*>(entity)) {
      // Attributes are separate entities that the clone's tags do not include, so they are read
      // from the original and copied one by one. They get the same placement as the nested
      // reference, and the copy takes ownership of them.
      for (Attribute* attribute : nested->attributes()) {
        std::unique_ptr<Entity> value = clone_entity(*attribute);
        Result<void> placed = transform_entity(*value, placement);
        if (!placed.ok())
          return placed.error();
        copy->add_pending_sub_entity(std::move(value));
      }
    }
    pieces.push_back(std::move(copy));
  }
  return pieces;
}

}  // namespace platform::cad

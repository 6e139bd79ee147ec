#include "platform/cad/entities/entity_edit.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/text_entities.h"

namespace platform::cad {

namespace {

Error cannot_scale(const Entity& entity) {
  return Error{kStatusInvalidInput,
               "a " + entity.dxf_name() + " cannot be scaled differently in x and y"};
}

// Rewrites every point of group `code` in `marker` (with its y and z when they follow).
void move_points(Entity& entity, std::string_view marker, int code, const Placement& placement) {
  std::vector<dxf::Tag>& tags = entity.mutable_tags();
  for (const DbObject::Span& span : entity.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags[i].code != code)
        continue;
      Point3d p{dxf::parse_real(tags[i].value).value_or(0), 0, 0};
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
  if (size_t at = entity.find_index(marker, code); at != DbObject::kNotFound)
    entity.set_real(marker, code, dxf::parse_real(entity.tag_value(at)).value_or(0) * factor);
}

void turn_degrees(Entity& entity, std::string_view marker, int code, double radians) {
  entity.set_real(marker, code, entity.real(marker, code, 0.0) + radians_to_degrees(radians));
}

Vector3d unit(const Vector3d& v) {
  double length = v.length();
  return length > 0 ? v * (1.0 / length) : v;
}

// Rewrites the vector of group `code` (with code+10, code+20) in every span of `marker`;
// `normalize` keeps it a unit vector.
void move_vectors(Entity& entity, std::string_view marker, int code, const Placement& placement,
                  bool normalize) {
  std::vector<dxf::Tag>& tags = entity.mutable_tags();
  for (const DbObject::Span& span : entity.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags[i].code != code)
        continue;
      bool has_y = i + 1 < span.end && tags[i + 1].code == code + 10;
      bool has_z = has_y && i + 2 < span.end && tags[i + 2].code == code + 20;
      Vector3d v{dxf::parse_real(tags[i].value).value_or(0),
                 has_y ? dxf::parse_real(tags[i + 1].value).value_or(0) : 0,
                 has_z ? dxf::parse_real(tags[i + 2].value).value_or(0) : 0};
      Vector3d w = placement.apply(v);
      if (normalize)
        w = unit(w);
      tags[i].value = dxf::format_real(w.x);
      if (has_y)
        tags[i + 1].value = dxf::format_real(w.y);
      if (has_z)
        tags[i + 2].value = dxf::format_real(w.z);
    }
  }
}

// Every point group 10-17 of every subclass after AcDbEntity (a dimension's or vertex's).
void move_points_of_data_subclasses(Entity& entity, const Placement& placement) {
  std::vector<std::string> markers;
  for (const dxf::Tag& tag : entity.tags()) {
    if (tag.code == 1001)
      break;
    if (tag.code == 100 && tag.value != kAcDbEntity &&
        std::find(markers.begin(), markers.end(), tag.value) == markers.end()) {
      markers.push_back(tag.value);
    }
  }
  for (const std::string& marker : markers) {
    for (int code = 10; code <= 17; ++code)
      move_points(entity, marker, code, placement);
  }
}

// A hatch's boundary paths, seed points and pattern lines, walked in order. Edge data
// reuses group codes (11 is a line's end or an ellipse's axis, 40 a radius or a ratio),
// so the walk keeps the kind of the edge it is in.
void transform_hatch(Hatch& hatch, const Placement& placement) {
  std::vector<dxf::Tag>& tags = hatch.mutable_tags();
  double factor = std::fabs(placement.scale.x);
  double degrees = radians_to_degrees(placement.rotation);
  for (const DbObject::Span& span : hatch.subclass_spans(Hatch::kMarker)) {
    int edge_type = 0;        // 72 inside an edge path: 1 line, 2 arc, 3 ellipse, 4 spline
    bool polyline = false;    // a polyline path (92 bit 2)
    bool first_point = true;  // the elevation point comes first
    bool in_pattern = false;  // after 78 (pattern line count)
    auto real_at = [&](size_t i) { return dxf::parse_real(tags[i].value).value_or(0); };
    for (size_t i = span.begin; i < span.end; ++i) {
      int code = tags[i].code;
      if (code == 92) {
        polyline = (dxf::parse_integer(tags[i].value).value_or(0) & 2) != 0;
        edge_type = 0;
      } else if (code == 72 && !polyline) {
        edge_type = static_cast<int>(dxf::parse_integer(tags[i].value).value_or(0));
      } else if (code == 78) {
        in_pattern = true;
      } else if (code == 52) {
        tags[i].value = dxf::format_real(real_at(i) + degrees);
      } else if (code == 41 && !in_pattern) {
        tags[i].value = dxf::format_real(real_at(i) * factor);
      } else if (in_pattern && code == 53) {
        tags[i].value = dxf::format_real(real_at(i) + degrees);
      } else if (in_pattern && (code == 43 || code == 45) && i + 1 < span.end) {
        Point3d p{real_at(i), real_at(i + 1), 0};
        if (code == 43) {
          Point3d q = placement.apply(p);
          tags[i].value = dxf::format_real(q.x);
          tags[i + 1].value = dxf::format_real(q.y);
        } else {
          Vector3d w = placement.apply(Vector3d{p.x, p.y, 0});
          tags[i].value = dxf::format_real(w.x);
          tags[i + 1].value = dxf::format_real(w.y);
        }
        ++i;
      } else if (in_pattern && code == 49) {
        tags[i].value = dxf::format_real(real_at(i) * factor);
      } else if ((code == 10 || (code == 11 && edge_type == 1)) && i + 1 < span.end &&
                 tags[i + 1].code == code + 10) {
        bool with_z = i + 2 < span.end && tags[i + 2].code == code + 20;
        if (first_point && code == 10 && with_z) {
          first_point = false;  // the elevation point: only its z moves
          tags[i + 2].value = dxf::format_real(placement.apply(Point3d{0, 0, real_at(i + 2)}).z);
          i += 2;
          continue;
        }
        Point3d q = placement.apply(Point3d{real_at(i), real_at(i + 1), 0});
        tags[i].value = dxf::format_real(q.x);
        tags[i + 1].value = dxf::format_real(q.y);
        ++i;
      } else if (code == 11 && edge_type == 3 && i + 1 < span.end) {
        Vector3d w = placement.apply(Vector3d{real_at(i), real_at(i + 1), 0});
        tags[i].value = dxf::format_real(w.x);
        tags[i + 1].value = dxf::format_real(w.y);
        ++i;
      } else if (code == 40 && edge_type == 2) {
        tags[i].value = dxf::format_real(real_at(i) * factor);
      } else if ((code == 50 || code == 51) && (edge_type == 2 || edge_type == 3)) {
        tags[i].value = dxf::format_real(real_at(i) + (edge_type == 2 ? degrees : 0));
      }
    }
  }
}

}  // namespace

Point3d Placement::apply(const Point3d& p) const {
  double x = (p.x - base.x) * scale.x;
  double y = (p.y - base.y) * scale.y;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  return {position.x + x * c - y * s, position.y + x * s + y * c,
          position.z + (p.z - base.z) * scale.z};
}

Vector3d Placement::apply(const Vector3d& v) const {
  double x = v.x * scale.x;
  double y = v.y * scale.y;
  double c = std::cos(rotation);
  double s = std::sin(rotation);
  return {x * c - y * s, x * s + y * c, v.z * scale.z};
}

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

Result<void> transform_entity(Entity& entity, const Placement& placement) {
  double factor = placement.scale.x;
  if (auto* line = dynamic_cast<Line*>(&entity)) {
    move_points(*line, Line::kMarker, 10, placement);
    move_points(*line, Line::kMarker, 11, placement);
  } else if (dynamic_cast<Circle*>(&entity) || dynamic_cast<Arc*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points(entity, Circle::kMarker, 10, placement);
    scale_real(entity, Circle::kMarker, 40, std::fabs(factor));
    if (dynamic_cast<Arc*>(&entity)) {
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
    double rotation = mtext->rotation();
    move_points(*mtext, MText::kMarker, 10, placement);
    scale_real(*mtext, MText::kMarker, 40, std::fabs(factor));
    scale_real(*mtext, MText::kMarker, 41, std::fabs(factor));
    mtext->remove_code(MText::kMarker, 11);
    mtext->remove_code(MText::kMarker, 21);
    mtext->remove_code(MText::kMarker, 31);
    mtext->set_real(MText::kMarker, 50, radians_to_degrees(rotation + placement.rotation));
  } else if (auto* polyline = dynamic_cast<Polyline*>(&entity)) {
    // Straight segments of no width stay straight under any scale; arcs and widths do not.
    if (!placement.is_uniform() && (polyline->has_bulges() || polyline->has_width()))
      return cannot_scale(entity);
    // Vertices are 2D (10/20 only); the elevation moves with z.
    std::vector<dxf::Tag>& tags = polyline->mutable_tags();
    for (const DbObject::Span& span : polyline->subclass_spans(Polyline::kMarker)) {
      for (size_t i = span.begin; i + 1 < span.end; ++i) {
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
    if (placement.position.z != placement.base.z || placement.scale.z != 1) {
      polyline->set_real(Polyline::kMarker, 38,
                         placement.apply(Point3d{0, 0, polyline->elevation()}).z);
    }
  } else if (auto* ref = dynamic_cast<BlockReference*>(&entity)) {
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
    for (int code = 10; code <= 13; ++code)
      move_points(entity, marker, code, placement);
  } else if (dynamic_cast<Leader*>(&entity)) {
    move_points(entity, Leader::kMarker, 10, placement);
    for (int code : {211, 212, 213})
      move_vectors(entity, Leader::kMarker, code, placement, code == 211);
    scale_real(entity, Leader::kMarker, 40, std::fabs(factor));
    scale_real(entity, Leader::kMarker, 41, std::fabs(factor));
  } else if (dynamic_cast<Ellipse*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points(entity, Ellipse::kMarker, 10, placement);
    move_vectors(entity, Ellipse::kMarker, 11, placement, false);
  } else if (dynamic_cast<Spline*>(&entity)) {
    // Control and fit points carry the curve through any affine change.
    move_points(entity, Spline::kMarker, 10, placement);
    move_points(entity, Spline::kMarker, 11, placement);
    move_vectors(entity, Spline::kMarker, 12, placement, true);
    move_vectors(entity, Spline::kMarker, 13, placement, true);
  } else if (dynamic_cast<Xline*>(&entity) || dynamic_cast<Ray*>(&entity)) {
    std::string_view marker = dynamic_cast<Xline*>(&entity) ? Xline::kMarker : Ray::kMarker;
    move_points(entity, marker, 10, placement);
    move_vectors(entity, marker, 11, placement, true);
  } else if (dynamic_cast<Polyline2d*>(&entity) || dynamic_cast<Polyline3d*>(&entity) ||
             dynamic_cast<PolylineMesh*>(&entity)) {
    // The vertices are sub-entities (transformed one by one); the head's point holds the
    // elevation.
    move_points_of_data_subclasses(entity, placement);
  } else if (auto* vertex = dynamic_cast<Vertex*>(&entity)) {
    bool bulged = false;
    for (const dxf::Tag& tag : vertex->tags())
      bulged = bulged || (tag.code == 42 && dxf::parse_real(tag.value).value_or(0) != 0);
    if (bulged && !placement.is_uniform())
      return cannot_scale(entity);
    move_points_of_data_subclasses(*vertex, placement);
    for (dxf::Tag& tag : vertex->mutable_tags()) {
      if (tag.code == 40 || tag.code == 41)
        tag.value = dxf::format_real(dxf::parse_real(tag.value).value_or(0) * std::fabs(factor));
      else if (tag.code == 50)
        tag.value = dxf::format_real(dxf::parse_real(tag.value).value_or(0) +
                                     radians_to_degrees(placement.rotation));
    }
  } else if (dynamic_cast<Dimension*>(&entity)) {
    // The measured points move; the dimension's picture block is left as it is.
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points_of_data_subclasses(entity, placement);
    scale_real(entity, Dimension::kMarker, 42, std::fabs(factor));
    if (entity.find(Dimension::kMarker, 53))
      turn_degrees(entity, Dimension::kMarker, 53, placement.rotation);
    if (entity.has_subclass("AcDbRotatedDimension"))
      turn_degrees(entity, "AcDbRotatedDimension", 50, placement.rotation);
  } else if (auto* hatch = dynamic_cast<Hatch*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    transform_hatch(*hatch, placement);
  } else if (dynamic_cast<Mline*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points(entity, Mline::kMarker, 10, placement);
    move_points(entity, Mline::kMarker, 11, placement);
    move_vectors(entity, Mline::kMarker, 12, placement, true);
    move_vectors(entity, Mline::kMarker, 13, placement, true);
    scale_real(entity, Mline::kMarker, 40, std::fabs(factor));
    for (dxf::Tag& tag : entity.mutable_tags()) {
      if (tag.code == 41 || tag.code == 42)
        tag.value = dxf::format_real(dxf::parse_real(tag.value).value_or(0) * std::fabs(factor));
    }
  } else if (dynamic_cast<Viewport*>(&entity)) {
    if (!placement.is_uniform())
      return cannot_scale(entity);
    move_points(entity, Viewport::kMarker, 10, placement);
    scale_real(entity, Viewport::kMarker, 40, std::fabs(factor));
    scale_real(entity, Viewport::kMarker, 41, std::fabs(factor));
  } else {
    return Error{kStatusWrongObjectType, "moving a " + entity.dxf_name() + " is not done yet"};
  }
  return Success{};
}

Result<std::vector<std::unique_ptr<Entity>>> explode(const BlockReference& reference) {
  Database* db = reference.database();
  auto* block = db ? db->object_as<BlockTableRecord>(reference.block_table_record()) : nullptr;
  if (block == nullptr) {
    return Error{kStatusHandleNotFound, "block \"" + reference.block_name() + "\" not found"};
  }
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
    // A polyline's vertices come along, placed as it is.
    if (dynamic_cast<BlockReference*>(entity) == nullptr) {
      for (ObjectId sub_id : entity->sub_entities()) {
        auto* vertex = db->object_as<Vertex>(sub_id);
        if (vertex == nullptr)
          continue;
        std::unique_ptr<Entity> placed = clone_entity(*vertex);
        Result<void> vertex_moved = transform_entity(*placed, placement);
        if (!vertex_moved.ok())
          return vertex_moved.error();
        copy->add_pending_sub_entity(std::move(placed));
      }
    }
    // A nested reference keeps its attributes, placed as it is.
    if (auto* nested = dynamic_cast<BlockReference*>(entity)) {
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

#include "cadplugin/core/drawing/placed_reach.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/entity.h"

namespace cad = platform::cad;

namespace acorel_blocks {

namespace {

void AddPoint(ContentReach& reach, const cad::Point3d& p, const cad::Point3d& base) {
  const double xy = std::fabs(p.x - base.x) + std::fabs(p.y - base.y);
  const double z = std::fabs(p.z - base.z);
  // A box that already overflowed (a nested reference's) bounds nothing.
  if (std::isfinite(xy) && std::isfinite(z)) {
    reach.xy = std::max(reach.xy, xy);
    reach.z = std::max(reach.z, z);
  }
}

ContentReach ReachOf(const cad::Database& db, const std::vector<cad::ObjectId>& entities,
                     const cad::Point3d& base) {
  ContentReach reach;
  for (cad::ObjectId id : entities) {
    const auto* entity = db.object_as<cad::Entity>(id);
    if (entity == nullptr)
      continue;
    if (const std::optional<cad::Extents3d> box = entity->geom_extents()) {
      for (double x : {box->min_point.x, box->max_point.x}) {
        for (double y : {box->min_point.y, box->max_point.y}) {
          for (double z : {box->min_point.z, box->max_point.z})
            AddPoint(reach, {x, y, z}, base);
        }
      }
    }
    // Endless kinds have no box, only their points.
    for (const cad::Point3d& p : entity->grip_points())
      AddPoint(reach, p, base);
    // A nested reference's factors are multiplied by the placing scale.
    if (const auto* nested = dynamic_cast<const cad::BlockReference*>(entity)) {
      const cad::Scale3d s = nested->scale_factors();
      reach.size = std::max({reach.size, std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
  }
  return reach;
}

}  // namespace

ContentReach BlockReach(const cad::Database& db, cad::ObjectId block) {
  const auto* record = db.object_as<cad::BlockTableRecord>(block);
  if (record == nullptr)
    return {};
  return ReachOf(db, record->live_entities(), record->origin());
}

ContentReach DrawingReach(const std::string& path) {
  cad::Database side;
  if (!side.read_dxf_file(path, cad::ShareMode::kDenyWrite).ok())
    return {};
  const auto* space = side.object_as<cad::BlockTableRecord>(side.model_space_id());
  if (space == nullptr)
    return {};
  return ReachOf(side, space->live_entities(), side.header_point("$INSBASE"));
}

bool ScaleKeepsFinite(const ContentReach& reach, const cad::Point3d& at, double scale) {
  const double s = std::fabs(scale);
  // Twice the reach: a size (a text's height, a radius) can be up to twice as far as the
  // box's corners lie from the base point. Rotation mixes x and y: |dx| + |dy| bounds both.
  const double placed =
      std::fabs(at.x) + std::fabs(at.y) + std::fabs(at.z) + s * (2 * (reach.xy + reach.z));
  return std::isfinite(placed) && std::isfinite(s * reach.size);
}

const char* ScaleRefusal(const ContentReach& reach, const cad::Point3d& at, double scale) {
  if (scale == 0)
    return kScaleZero;
  return ScaleKeepsFinite(reach, at, scale) ? nullptr : kScaleTooLarge;
}

}  // namespace acorel_blocks

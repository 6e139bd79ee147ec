/*
 * Decides whether two values, or two entities' common properties, count as equal under the user's
 * options. CompareCommonProps stops at the first enabled property that differs, going from colour
 * through CompareRecordNames to linetype scale and lineweight. Argument order matters: the first
 * value belongs to drawing 1 and the second to drawing 2, because the name tables and the offset
 * are applied by position.
 */
#include "compare/engine/compare_settings.h"

#include <cmath>

#include "compare/engine/record_names.h"
#include "platform/cad/entities/entity.h"

using platform::cad::Color;
using platform::cad::Entity;
using platform::cad::Point2d;
using platform::cad::Point3d;
using platform::cad::Vector3d;

CompareSettings::CompareSettings() = default;

bool CompareSettings::SetTolerance(double tolerance) {
  // NaN compares false with 0, so the sign test alone would let it through.
  if (!std::isfinite(tolerance) || tolerance <= 0.0)
    return false;
  m_dTolerance = tolerance;
  m_pointTol.equal_point = tolerance;
  return true;
}

int CompareSettings::CompareCommonProps(const Entity* entity1, const Entity* entity2) const {
  if (entity1 == nullptr || entity2 == nullptr)
    return 0;
  if (m_bColor && !(entity1->color() == entity2->color()))
    return 0;
  if (!CompareRecordNames(*entity1, *entity2))
    return 0;
  // The linetype flag governs the scale as well as the name compared above.
  if (m_bLinetype && !ScalarsEqual(entity1->linetype_scale(), entity2->linetype_scale()))
    return 0;
  if (m_bLineweight && entity1->line_weight() != entity2->line_weight())
    return 0;
  return 1;
}

int CompareSettings::CompareRecordNames(const Entity& entity1, const Entity& entity2) const {
  if (m_bLayer) {
    // Both name tables are needed; with only one set, both entities fall back to their own
    // databases.
    const bool equal = m_names1 && m_names2
                           ? m_names1->LayerOf(entity1) == m_names2->LayerOf(entity2)
                           : ResolvedLayerName(entity1) == ResolvedLayerName(entity2);
    if (!equal)
      return 0;
  }
  if (m_bLinetype) {
    const bool equal = m_names1 && m_names2
                           ? m_names1->LinetypeOf(entity1) == m_names2->LinetypeOf(entity2)
                           : ResolvedLinetypeName(entity1) == ResolvedLinetypeName(entity2);
    if (!equal)
      return 0;
  }
  return 1;
}

int CompareSettings::PointsEqual3d(Point3d point1, Point3d point2) const {
  if (m_bUseOffset) {
    point2.x += m_dOffsetX;
    point2.y += m_dOffsetY;
  }
  if (SameBits(point1, point2))
    return 1;
  // With a tolerance of 0.001, (NaN, 1, 0) and (NaN, 1.0005, 0) become (0, 0, 0) and (0, 1.0005 -
  // 1 apart in y, 0), so the NaN no longer spoils the distance.
  DropSameBits(point1, point2);
  return point1.is_equal_to(point2, m_pointTol) ? 1 : 0;
}

int CompareSettings::PointsEqual2d(Point2d point1, Point2d point2) const {
  if (m_bUseOffset) {
    point2.x += m_dOffsetX;
    point2.y += m_dOffsetY;
  }
  if (SameBits(point1, point2))
    return 1;
  DropSameBits(point1, point2);
  return point1.is_equal_to(point2, m_pointTol) ? 1 : 0;
}

bool CompareSettings::ScalarsEqual(double value1, double value2) const {
  // Two equal infinities subtract to NaN, which fails the first test; the bits settle that case.
  return m_dTolerance > std::fabs(value1 - value2) || SameBits(value1, value2);
}

bool CompareSettings::SameValuesCompareEqual() const {
  // An offset in use but 0 in both directions moves nothing, so it still counts as true.
  return !(m_bUseOffset && (m_dOffsetX != 0.0 || m_dOffsetY != 0.0));
}

bool CompareSettings::VectorsEqual(Vector3d v1, Vector3d v2) {
  DropSameBits(v1, v2);
  return v1.is_equal_to(v2, platform::cad::kGlobalTolerance);
}

// The colours are set in this order: only in 2, changed, only in 1, same.
CompareColors::CompareColors() {
  // These replace the by-layer values the members are initialised with.
  m_onlyIn2Color = Color::from_rgb(255, 0, 0);
  m_changedColor = Color::from_rgb(0, 255, 0);
  m_onlyIn1Color = Color::from_rgb(0, 0, 255);
  m_sameColor = Color::from_rgb(127, 127, 127);
}

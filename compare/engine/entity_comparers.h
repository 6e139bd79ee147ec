// The property comparisons of two entities of one kind (entity 1 from drawing 1, entity 2
// from drawing 2), and of two text styles. Each answers 1 for equal and 0 for different and
// stops at the first difference; an entity that is missing or not of the kind answers 0.
// The settings are read only. Thread: the CAD host's UI thread.
#pragma once

#include "compare/engine/compare_settings.h"

namespace platform::cad {
class Entity;
class TextStyleTableRecord;
}  // namespace platform::cad

using EntityComparer = int (*)(const platform::cad::Entity* entity1,
                               const platform::cad::Entity* entity2,
                               const CompareSettings& settings);

#define DECLARE_ENTITY_COMPARER(name)                                                  \
  int name(const platform::cad::Entity* entity1, const platform::cad::Entity* entity2, \
           const CompareSettings& settings)

// Rotation, scale and position, the block's name, a multiple insert's rows, columns and
// spacings, and the attributes' values by tag; not the block's definition.
DECLARE_ENTITY_COMPARER(CompareBlockReferenceProps);
// The pattern and the loop count, then the loops themselves (HatchBoundariesEqual).
DECLARE_ENTITY_COMPARER(CompareHatchProps);
DECLARE_ENTITY_COMPARER(CompareMlineProps);
// The texts' properties, then their styles (TextStylesPaired).
DECLARE_ENTITY_COMPARER(CompareTextProps);
DECLARE_ENTITY_COMPARER(CompareMTextProps);
DECLARE_ENTITY_COMPARER(ComparePointProps);
// Entities of the other kind: the same number of grip points, pair by pair as points, and
// the same data where the host keeps some (Entity::has_same_data); kinds the host does not
// model by their own tags (OwnTagsEqual).
DECLARE_ENTITY_COMPARER(CompareGripPointsProps);
DECLARE_ENTITY_COMPARER(ComparePolylineProps);
DECLARE_ENTITY_COMPARER(CompareArcProps);
DECLARE_ENTITY_COMPARER(CompareCircleProps);
DECLARE_ENTITY_COMPARER(CompareEllipseProps);
DECLARE_ENTITY_COMPARER(CompareLineProps);
DECLARE_ENTITY_COMPARER(CompareLeaderProps);
// The fit points and the fit tolerance; a spline without fit points then by its control
// frame (SplineControlFramesEqual).
DECLARE_ENTITY_COMPARER(CompareSplineProps);
DECLARE_ENTITY_COMPARER(CompareXlineProps);
// The four corners as points and the invisible-edge flags exactly.
DECLARE_ENTITY_COMPARER(CompareFaceProps);
// Each dimension kind: its definition points, then its text override.
DECLARE_ENTITY_COMPARER(Compare2LineAngularDimensionProps);
DECLARE_ENTITY_COMPARER(Compare3PointAngularDimensionProps);
DECLARE_ENTITY_COMPARER(CompareAlignedDimensionProps);
DECLARE_ENTITY_COMPARER(CompareDiametricDimensionProps);
DECLARE_ENTITY_COMPARER(CompareOrdinateDimensionProps);
DECLARE_ENTITY_COMPARER(CompareRadialDimensionProps);
DECLARE_ENTITY_COMPARER(CompareRotatedDimensionProps);
DECLARE_ENTITY_COMPARER(CompareArcDimensionProps);
DECLARE_ENTITY_COMPARER(CompareRadialDimensionLargeProps);

#undef DECLARE_ENTITY_COMPARER

// The comparer of a kind code (entity_kinds.h); null for codes no kind has.
EntityComparer GetEntityComparer(int kindCode);

// With the text-style option (m_bTextStyle) on, true when both entities are single-line or
// multiline texts and the style of text 1 is paired with that of text 2 (m_stylePairs), or
// when neither is a text; false when one is. With the option off, true.
bool TextStylesPaired(const platform::cad::Entity& entity1, const platform::cad::Entity& entity2,
                      const CompareSettings& settings);

// Font and big-font file names and the typeface ignoring case; flag bits, bold, character
// set, pitch and family and the shape-file flag exactly; obliquing angle, prior size and
// width factor as scalars. The italic flag is not compared.
int CompareTextStyleProps(const platform::cad::TextStyleTableRecord* style1,
                          const platform::cad::TextStyleTableRecord* style2,
                          const CompareSettings& settings);

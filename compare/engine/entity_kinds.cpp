/*
 * Sorts entities into fixed kind codes by their dynamic type and maps those codes to buckets.
 * GetEntityKind tries the classes one after another and gives the first match, while IsOfKind
 * tests just the class of the code it is given. An entity of a derived class can therefore pass
 * IsOfKind for a code other than the one GetEntityKind gives. BucketOfKind works on the number
 * alone, and none of the functions keeps state.
 */
#include "compare/engine/entity_kinds.h"

#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/text_entities.h"

namespace cad = platform::cad;

namespace {

// The cast accepts subclasses and gives null for a null pointer, so a null entity fails every
// test.
template <class T>
bool Is(const cad::Entity* entity) {
  return dynamic_cast<const T*>(entity) != nullptr;
}

}  // namespace

// The order decides wherever one class derives from another: the derived class must be tested
// before its base, or the base's code is returned for it. A null entity passes no test and ends as
// kKindOther.
int GetEntityKind(const cad::Entity* entity) {
  if (Is<cad::Line>(entity))
    return kKindLine;
  if (Is<cad::Text>(entity))
    return kKindText;
  if (Is<cad::Polyline>(entity))
    return kKindPolyline;
  if (Is<cad::Arc>(entity))
    return kKindArc;
  if (Is<cad::Circle>(entity))
    return kKindCircle;
  if (Is<cad::Ellipse>(entity))
    return kKindEllipse;
  if (Is<cad::Hatch>(entity))
    return kKindHatch;
  if (Is<cad::Mline>(entity))
    return kKindMline;
  if (Is<cad::MText>(entity))
    return kKindMText;
  if (Is<cad::PointEntity>(entity))
    return kKindPoint;
  if (Is<cad::BlockReference>(entity))
    return kKindBlockReference;
  if (Is<cad::Leader>(entity))
    return kKindLeader;
  if (Is<cad::Spline>(entity))
    return kKindSpline;
  if (Is<cad::Xline>(entity))
    return kKindXline;
  if (Is<cad::TwoLineAngularDimension>(entity))
    return kKind2LineAngularDimension;
  if (Is<cad::ThreePointAngularDimension>(entity))
    return kKind3PointAngularDimension;
  if (Is<cad::AlignedDimension>(entity))
    return kKindAlignedDimension;
  if (Is<cad::DiametricDimension>(entity))
    return kKindDiametricDimension;
  if (Is<cad::OrdinateDimension>(entity))
    return kKindOrdinateDimension;
  if (Is<cad::RadialDimension>(entity))
    return kKindRadialDimension;
  if (Is<cad::RotatedDimension>(entity))
    return kKindRotatedDimension;
  if (Is<cad::ArcDimension>(entity))
    return kKindArcDimension;
  if (Is<cad::RadialDimensionLarge>(entity))
    return kKindRadialDimensionLarge;
  if (Is<cad::Face>(entity))
    return kKindFace;
  return kKindOther;
}

// A new kind needs a case here as well as a test in GetEntityKind, or the two disagree about it.
bool IsOfKind(const cad::Entity* entity, int kindCode) {
  switch (kindCode) {
    case kKindBlockReference:
      return Is<cad::BlockReference>(entity);
    case kKindHatch:
      return Is<cad::Hatch>(entity);
    case kKindMline:
      return Is<cad::Mline>(entity);
    case kKindMText:
      return Is<cad::MText>(entity);
    case kKindPoint:
      return Is<cad::PointEntity>(entity);
    case kKindText:
      return Is<cad::Text>(entity);
    case kKindPolyline:
      return Is<cad::Polyline>(entity);
    case kKindArc:
      return Is<cad::Arc>(entity);
    case kKindCircle:
      return Is<cad::Circle>(entity);
    case kKindEllipse:
      return Is<cad::Ellipse>(entity);
    case kKindLine:
      return Is<cad::Line>(entity);
    case kKindLeader:
      return Is<cad::Leader>(entity);
    case kKindFace:
      return Is<cad::Face>(entity);
    case kKindSpline:
      return Is<cad::Spline>(entity);
    case kKindXline:
      return Is<cad::Xline>(entity);
    case kKind2LineAngularDimension:
      return Is<cad::TwoLineAngularDimension>(entity);
    case kKind3PointAngularDimension:
      return Is<cad::ThreePointAngularDimension>(entity);
    case kKindAlignedDimension:
      return Is<cad::AlignedDimension>(entity);
    case kKindDiametricDimension:
      return Is<cad::DiametricDimension>(entity);
    case kKindOrdinateDimension:
      return Is<cad::OrdinateDimension>(entity);
    case kKindRadialDimension:
      return Is<cad::RadialDimension>(entity);
    case kKindRotatedDimension:
      return Is<cad::RotatedDimension>(entity);
    case kKindArcDimension:
      return Is<cad::ArcDimension>(entity);
    case kKindRadialDimensionLarge:
      return Is<cad::RadialDimensionLarge>(entity);
    // kKindOther lands here too, so the answer for it is false even for an entity that
    // GetEntityKind puts in that kind.
    default:
      return false;
  }
}

int BucketOfKind(int kindCode) {
  if (kindCode >= kKindBlockReference && kindCode <= kKindPolyline)
    return kindCode;
  // Subtracting one closes the gap left by the unused code 8: code 7 stays in bucket 7, 9 goes to
  // 8 and 25 goes to 24. With bucket 0, that fills 0 to 24 without holes, matching kBucketCount.
  if (kindCode >= kKindArc && kindCode <= kKindRadialDimensionLarge)
    return kindCode - 1;
  // Code 8, kKindOther (66) and numbers outside the ranges above share bucket 0.
  return 0;
}

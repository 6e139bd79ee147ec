#include "compare/engine/entity_kinds.h"

#include "platform/cad/block_reference.h"
#include "platform/cad/curves.h"
#include "platform/cad/dimensions.h"
#include "platform/cad/other_entities.h"
#include "platform/cad/text_entities.h"

namespace cad = platform::cad;

namespace {

template <class T>
bool Is(const cad::Entity* entity) {
  return dynamic_cast<const T*>(entity) != nullptr;
}

}  // namespace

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

int BucketOfKind(int kindCode) {
  if (kindCode >= kKindBlockReference && kindCode <= kKindPolyline)
    return kindCode;
  if (kindCode >= kKindArc && kindCode <= kKindRadialDimensionLarge)
    return kindCode - 1;
  return 0;
}

// The kinds under which model-space entities are filed: a fixed kind code per kind (the code
// selects the property comparison) and the bucket it is filed in.
#pragma once

#include <array>

namespace platform::cad {
class Entity;
}

enum EntityKindCode : int {
  kKindBlockReference = 1,
  kKindHatch = 2,
  kKindMline = 3,
  kKindMText = 4,
  kKindPoint = 5,
  kKindText = 6,
  kKindPolyline = 7,
  // 8 is not used.
  kKindArc = 9,
  kKindCircle = 10,
  kKindEllipse = 11,
  kKindLine = 12,
  kKindLeader = 13,
  kKindFace = 14,
  kKindSpline = 15,
  kKindXline = 16,
  kKind2LineAngularDimension = 17,
  kKind3PointAngularDimension = 18,
  kKindAlignedDimension = 19,
  kKindDiametricDimension = 20,
  kKindOrdinateDimension = 21,
  kKindRadialDimension = 22,
  kKindRotatedDimension = 23,
  kKindArcDimension = 24,
  kKindRadialDimensionLarge = 25,
  kKindOther = 66,
};

inline constexpr int kBucketCount = 25;

// The kind of an entity: the first class test that succeeds (subclasses accepted) in the
// order line, text, lightweight polyline, arc, circle, ellipse, hatch, multiline, multiline
// text, point, block reference, leader, spline, construction line, the nine dimensions,
// 3D face; kKindOther for every other entity.
int GetEntityKind(const platform::cad::Entity* entity);

// True when the entity passes the class test of the kind `kindCode` (subclasses accepted);
// false for the other kind and for codes of no kind.
bool IsOfKind(const platform::cad::Entity* entity, int kindCode);

// The bucket of a kind code: 0 for the other kind, 1-7 for codes 1-7, code - 1 above.
int BucketOfKind(int kindCode);

// The order in which the buckets are compared.
inline constexpr std::array<int, kBucketCount> kBucketCompareOrder = {
    6, 7, 8, 9, 10, 11, 2, 3, 4, 5, 1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0};

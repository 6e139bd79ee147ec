// The user's compare options and result colours, and the comparison forms every entity
// comparer uses: scalars within the tolerance (strictly), points within the equal-point value
// after the optional drawing-2 offset, vectors within the platform's global tolerance.
// Thread: the CAD host's UI thread.
#pragma once

#include <bit>
#include <cstdint>
#include <map>

#include "platform/cad/db/color.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/db/object_id.h"

namespace platform::cad {
class Entity;
}
class RecordNames;

// Orders object ids of one side database by their serial (the map key of style pairs).
struct ObjectIdLess {
  bool operator()(const platform::cad::ObjectId& a, const platform::cad::ObjectId& b) const {
    return a.serial() < b.serial();
  }
};

// The same bits: a value read twice from one text, a NaN or an infinity included, is the
// same value, whatever the tolerance.
inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool SameBits(const platform::cad::Point2d& a, const platform::cad::Point2d& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y);
}
// Points, vectors and scales.
template <class P>
bool SameBits(const P& a, const P& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Sets the coordinates that are of the same bits in both to 0 in both, so that a distance
// between the two measures the others alone (a NaN coordinate equals itself).
inline void DropSameBits(double& a, double& b) {
  if (SameBits(a, b))
    a = b = 0.0;
}
inline void DropSameBits(platform::cad::Point2d& a, platform::cad::Point2d& b) {
  DropSameBits(a.x, b.x);
  DropSameBits(a.y, b.y);
}
template <class P>
void DropSameBits(P& a, P& b) {
  DropSameBits(a.x, b.x);
  DropSameBits(a.y, b.y);
  DropSameBits(a.z, b.z);
}

// The default tolerance of every scalar comparison and the equal-point value.
inline constexpr double kDefaultCompareTolerance = 0.001;

class CompareSettings {
 public:
  CompareSettings();

  // Takes a new coordinate precision into both the scalar tolerance and the equal-point
  // value. A precision of 0 or less (or not finite) would make identical drawings differ, so
  // it is refused: false, and the old value stays.
  bool SetTolerance(double tolerance);

  // 1 when every enabled common property (colour, layer, linetype and its scale,
  // lineweight) is equal. Layers and linetypes compare by the names of the records the
  // entities' texts name in their drawings (record_names.h), with case.
  int CompareCommonProps(const platform::cad::Entity* entity1,
                         const platform::cad::Entity* entity2) const;
  // The layer and linetype steps alone (each when its flag is set).
  int CompareRecordNames(const platform::cad::Entity& entity1,
                         const platform::cad::Entity& entity2) const;
  // 1 when the drawing-2 point, shifted by the offset when it is used, lies within the
  // equal-point value of the drawing-1 point. Like scalars and vectors, coordinates of the
  // same bits are equal also where they are no numbers (NaN).
  int PointsEqual3d(platform::cad::Point3d point1, platform::cad::Point3d point2) const;
  int PointsEqual2d(platform::cad::Point2d point1, platform::cad::Point2d point2) const;
  // Equal when the tolerance is strictly greater than the difference, or of the same bits.
  bool ScalarsEqual(double value1, double value2) const;
  // True when every value compares equal to itself: no offset moves the drawing-2 points.
  bool SameValuesCompareEqual() const;
  // Vectors under the platform's global tolerance (or of the same bits), no offset.
  static bool VectorsEqual(platform::cad::Vector3d v1, platform::cad::Vector3d v2);

  int m_bColor = 1;
  int m_bLayer = 1;
  int m_bLinetype = 1;
  int m_bLineweight = 1;
  // A single-line or multiline text whose style is not the paired equivalent of the other's
  // (m_stylePairs) is a change; off, styles are not compared.
  int m_bTextStyle = 1;
  double m_dOffsetX = 0.0;
  double m_dOffsetY = 0.0;
  int m_bUseOffset = 0;
  double m_dTolerance = kDefaultCompareTolerance;
  int m_bSameSource = 1;
  // Drawing-1 text style id -> the equivalent drawing-2 style, from the text-style pass.
  std::map<platform::cad::ObjectId, platform::cad::ObjectId, ObjectIdLess> m_stylePairs;
  platform::cad::Tolerance m_pointTol{kDefaultCompareTolerance, platform::cad::kDefaultEqualVector};
  // The record names of drawing 1 and 2, read once per comparison by the engine (which
  // owns them); without them each entity's own database is asked.
  const RecordNames* m_names1 = nullptr;
  const RecordNames* m_names2 = nullptr;
  // Set with them when both drawings hold the same record names (RecordNames::ResolveAlike):
  // entities with the same texts then name the same records without a look-up.
  bool m_namesResolveAlike = false;
};

class CompareColors {
 public:
  CompareColors();

  platform::cad::Color m_sameColor = platform::cad::Color::by_layer();
  platform::cad::Color m_onlyIn2Color = platform::cad::Color::by_layer();
  platform::cad::Color m_changedColor = platform::cad::Color::by_layer();
  platform::cad::Color m_onlyIn1Color = platform::cad::Color::by_layer();
  double m_dZoomFactor = 1.5;
  double m_dMinZoomWidth = 50.0;
  double m_dMinZoomHeight = 50.0;
};

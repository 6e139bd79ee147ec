/*
 * Decides whether two hatches, splines or unmodelled entities hold the same data, working on lists
 * paired by position, so the same items in another order count as different. Sizes are checked
 * before each loop, since a loop indexes both lists up to the first one's length. The first
 * argument comes from drawing 1 throughout: the offset goes to the second one's points, so
 * swapping the two can change the answer.
 */
#include "compare/engine/data_comparers.h"

#include <vector>

#include "platform/cad/entities/acis_text.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/hatch_boundary.h"
#include "platform/cad/entities/unmodelled_entity.h"

namespace cad = platform::cad;

namespace {

// Two empty lists are equal, so splines without weights pass here, while weights on one side alone
// fail by size.
bool ScalarListsEqual(const std::vector<double>& a, const std::vector<double>& b,
                      const CompareSettings& s) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!s.ScalarsEqual(a[i], b[i]))
      return false;
  }
  return true;
}

bool PointsEqual(const cad::HatchPoint& a, const cad::HatchPoint& b, const CompareSettings& s) {
  return s.PointsEqual2d(a.value, b.value) != 0;
}

// A vector of a path (an elliptic arc's major axis) is a length from its centre: compared
// by its coordinates as scalars, without the offset.
bool LengthsEqual(const cad::HatchPoint& a, const cad::HatchPoint& b, const CompareSettings& s) {
  // Moving a drawing by 100 in x takes a centre from 5 to 105 but leaves a major axis of (3, 0) as
  // it is; with the offset applied, equal ellipses would come out different.
  return s.ScalarsEqual(a.value.x, b.value.x) && s.ScalarsEqual(a.value.y, b.value.y);
}

// Leaves the centre to the caller, since both arc kinds share this part. Angles are compared as
// plain numbers, with no full turn taken off.
bool ArcsEqual(const cad::HatchEdge& a, const cad::HatchEdge& b, const CompareSettings& s) {
  return s.ScalarsEqual(a.radius.value, b.radius.value) &&
         s.ScalarsEqual(a.start_angle.value, b.start_angle.value) &&
         s.ScalarsEqual(a.end_angle.value, b.end_angle.value) &&
         a.counter_clockwise == b.counter_clockwise;
}

bool SplineEdgesEqual(const cad::HatchEdge& a, const cad::HatchEdge& b, const CompareSettings& s) {
  if (a.degree != b.degree || a.rational != b.rational || a.controls.size() != b.controls.size())
    return false;
  for (size_t i = 0; i < a.controls.size(); ++i) {
    if (!PointsEqual(a.controls[i], b.controls[i], s))
      return false;
  }
  return ScalarListsEqual(a.knots, b.knots, s) && ScalarListsEqual(a.weights, b.weights, s);
}

bool EdgesEqual(const cad::HatchEdge& a, const cad::HatchEdge& b, const CompareSettings& s) {
  if (a.kind != b.kind)
    return false;
  switch (a.kind) {
    case cad::HatchEdge::kLine:
      return PointsEqual(a.start, b.start, s) && PointsEqual(a.end, b.end, s);
    case cad::HatchEdge::kCircularArc:
      return PointsEqual(a.start, b.start, s) && ArcsEqual(a, b, s);
    case cad::HatchEdge::kEllipticArc:
      return PointsEqual(a.start, b.start, s) && LengthsEqual(a.end, b.end, s) &&
             ArcsEqual(a, b, s);
    case cad::HatchEdge::kSpline:
      return SplineEdgesEqual(a, b, s);
    default:
      return true;
  }
}

bool PathsEqual(const cad::HatchPath& a, const cad::HatchPath& b, const CompareSettings& s) {
  if (a.flags != b.flags || a.vertices.size() != b.vertices.size() ||
      a.edges.size() != b.edges.size())
    return false;
  // A path without vertices or without edges passes the loop concerned untouched, so polyline and
  // edge paths need no branch of their own.
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    if (!PointsEqual(a.vertices[i].point, b.vertices[i].point, s) ||
        !s.ScalarsEqual(a.vertices[i].bulge, b.vertices[i].bulge))
      return false;
  }
  for (size_t i = 0; i < a.edges.size(); ++i) {
    if (!EdgesEqual(a.edges[i], b.edges[i], s))
      return false;
  }
  return true;
}

// Takes the ACIS text (groups 1 and 3 of AcDbModelerGeometry) out of the values; answers
// how many values went.
size_t RemoveAcisText(std::vector<cad::UnmodelledEntity::Value>& values) {
  // A group 100 marker opens a section and the flag holds until the next marker. In 100
  // AcDbModelerGeometry, 70, 1, 3, 100 (another name), 1, the first 1 and the 3 go; the last 1 and
  // the markers stay. The flag lives outside the lambda because the algorithm may copy its
  // predicate, and it relies on a visit from front to back.
  bool in_body = false;
  return std::erase_if(values, [&in_body](const cad::UnmodelledEntity::Value& value) {
    if (value.code == 100)
      in_body = value.text == cad::kAcDbModelerGeometry;
    return in_body && (value.code == 1 || value.code == 3);
  });
}

}  // namespace

bool HatchBoundariesEqual(const cad::Hatch& hatch1, const cad::Hatch& hatch2,
                          const CompareSettings& settings) {
  const cad::HatchBoundary boundary1 = cad::decode_hatch_boundary(hatch1);
  const cad::HatchBoundary boundary2 = cad::decode_hatch_boundary(hatch2);
  if (boundary1.paths.size() != boundary2.paths.size())
    return false;
  for (size_t i = 0; i < boundary1.paths.size(); ++i) {
    if (!PathsEqual(boundary1.paths[i], boundary2.paths[i], settings))
      return false;
  }
  return true;
}

bool SplineControlFramesEqual(const cad::Spline& spline1, const cad::Spline& spline2,
                              const CompareSettings& settings) {
  if (spline1.degree() != spline2.degree())
    return false;
  const std::vector<cad::Point3d> points1 = spline1.control_points();
  const std::vector<cad::Point3d> points2 = spline2.control_points();
  if (points1.size() != points2.size())
    return false;
  for (size_t i = 0; i < points1.size(); ++i) {
    if (settings.PointsEqual3d(points1[i], points2[i]) == 0)
      return false;
  }
  return ScalarListsEqual(spline1.weights(), spline2.weights(), settings) &&
         ScalarListsEqual(spline1.knots(), spline2.knots(), settings);
}

bool OwnTagsEqual(const cad::UnmodelledEntity& entity1, const cad::UnmodelledEntity& entity2,
                  const CompareSettings& settings) {
  if (entity1.dxf_name() != entity2.dxf_name())
    return false;
  std::vector<cad::UnmodelledEntity::Value> values1 = entity1.own_values();
  std::vector<cad::UnmodelledEntity::Value> values2 = entity2.own_values();
  // An ACIS body is compared as a whole, apart from what each save writes anew.
  const bool bodies = RemoveAcisText(values1) + RemoveAcisText(values2) > 0;
  // The two counts are added, so text found on one side alone still leads to the comparison of the
  // bodies.
  if (bodies &&
      !cad::same_acis_text(cad::modeler_sat_text(entity1), cad::modeler_sat_text(entity2)))
    return false;
  // The ACIS text is already out, so bodies split into different numbers of text values do not
  // fail on this count.
  if (values1.size() != values2.size())
    return false;
  for (size_t i = 0; i < values1.size(); ++i) {
    const cad::UnmodelledEntity::Value& a = values1[i];
    const cad::UnmodelledEntity::Value& b = values2[i];
    // The offset and tolerance apply when both values are points under the same code; a mixed pair
    // or differing codes go to the exact comparison.
    const bool same = a.is_point && b.is_point && a.code == b.code
                          ? settings.PointsEqual3d(a.point, b.point) != 0
                          : cad::UnmodelledEntity::same_value(a, b);
    if (!same)
      return false;
  }
  return true;
}

// Comparisons of geometry that a kind's property list does not reach: a hatch's boundary
// loops, a spline's control frame, and the own tags of an entity kind this host does not
// model. Like the kind comparers they answer true for equal and stop at the first
// difference; points compare as points (the offset applied to drawing 2's), scalars under
// the tolerance.
// Thread: the CAD host's UI thread.
#pragma once

#include "compare/engine/compare_settings.h"

namespace platform::cad {
class Hatch;
class Spline;
class UnmodelledEntity;
}  // namespace platform::cad

// The decoded boundary paths: their number and flags exactly; a polyline path's vertices
// as points and bulges as scalars; an edge path's edges of the same kinds, lines by their
// ends, arcs by centre, radius (or axis ratio) and angles, an elliptic arc's major axis as
// a length, splines by degree, knots, control points and weights.
bool HatchBoundariesEqual(const platform::cad::Hatch& hatch1, const platform::cad::Hatch& hatch2,
                          const CompareSettings& settings);

// The degree exactly, the control points (their number, then each as a point), the weights
// and the knots as scalars.
bool SplineControlFramesEqual(const platform::cad::Spline& spline1,
                              const platform::cad::Spline& spline2,
                              const CompareSettings& settings);

// The same record name and the same own tags in order: the points as points, every other
// tag exactly (reals by their value); an ACIS body's text but for its header's writer and
// date.
bool OwnTagsEqual(const platform::cad::UnmodelledEntity& entity1,
                  const platform::cad::UnmodelledEntity& entity2, const CompareSettings& settings);

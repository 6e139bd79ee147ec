// What entities of the other kind hold beyond their grip points and data, where a person
// reads it: an old-style polyline's closed flag and, in 2D, its bulges and widths; a
// dimension of no known kind's text override; a tolerance's and a multileader's text; a
// shape's size. Answers true for equal; kinds that add nothing are equal here.
// Thread: the CAD host's UI thread.
#pragma once

#include "compare/engine/compare_settings.h"

namespace platform::cad {
class Dimension;
class Entity;
}  // namespace platform::cad

// The text overrides, with case; "<>" alone, like no text, shows the measurement.
bool DimensionTextsEqual(const platform::cad::Dimension& a, const platform::cad::Dimension& b);

bool OtherKindPropsEqual(const platform::cad::Entity& entity1, const platform::cad::Entity& entity2,
                         const CompareSettings& settings);

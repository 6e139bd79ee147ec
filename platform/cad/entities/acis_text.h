// The ACIS text (SAT) that 3DSOLID, REGION, BODY and the surfaces keep in their
// AcDbModelerGeometry subclass: decoding it from AutoCAD's character code, and the box of
// the bodies it describes.
// Thread: any (pure functions).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cad/db/db_object.h"
#include "platform/cad/db/geometry.h"

namespace platform::cad {

inline constexpr std::string_view kAcDbModelerGeometry = "AcDbModelerGeometry";

// The ACIS text of the AcDbModelerGeometry spans of `object` (groups 1 and 3, in AutoCAD's
// character code of drawings up to R2010), decoded, its lines joined by line ends; empty
// when it has none.
std::string modeler_sat_text(const DbObject& object);

// The same ACIS text but for the writer's name and the date of the header, which every
// save writes anew.
bool same_acis_text(std::string_view sat1, std::string_view sat2);

// The box of every "point" record of the ACIS text, each placed by the transform of the
// body it belongs to (writers keep a body's geometry about its own origin and move it by
// that transform); nullopt when the text holds no point.
std::optional<Extents3d> sat_extents(std::string_view sat);

}  // namespace platform::cad

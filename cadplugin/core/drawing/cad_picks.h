// What the plug-in asks the user to pick, and the view it shows a window in.
// Thread: the host's UI thread, inside a command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/geometry.h"
#include "platform/cad/db/object_id.h"
#include "platform/cad/host/host_api.h"

// Asks for one TEXT or MTEXT (again while the selection is empty) and gives its string
// (an MTEXT's contents with their codes); false, told on the command line, when nothing
// was picked or it is no text, and false for an empty string.
bool PickTextString(platform::cad::Host& host, std::string* out);
// Gives the drawing's view the focus and asks for one entity, also inside references, and
// appends the references that hold it (outermost first, at most 100), then, for an
// attribute, its block reference, then the entity itself; false when nothing was picked.
bool PickNestedEntity(platform::cad::Host& host, std::string_view prompt,
                      std::vector<platform::cad::ObjectId>* out);
// The number of entities of a selection set; 0 (success) with the count.
int GetSelectionLength(const std::vector<platform::cad::ObjectId>& selection, long* count);
// One result buffer of a point chain: its type and the point.
inline constexpr int kRbPoint3d = 5009;
struct CRbPoint {
  int restype = kRbPoint3d;
  platform::cad::Point3d point;
};
// The points as a chain of 3D points, each taken from world to user coordinates; none
// for an empty array.
std::optional<std::vector<CRbPoint>> PointArrayToRbChain(
    platform::cad::Host& host, const std::vector<platform::cad::Point3d>& points);

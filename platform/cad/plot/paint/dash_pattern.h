// Linetypes on the sheet: a line cut into the dashes of its linetype's pattern, and the
// pattern of a linetype record. Thread: any.
#pragma once

#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/geometry.h"

namespace platform::cad::plot {

// A pattern that would cut a line into more pieces than this is drawn continuous (a tiny
// scale on a long line), so a plot cannot be made to draw without bound.
inline constexpr size_t kMaxDashesCount = 200000;

// The dash lengths of a LTYPE record (group 49: a dash > 0, a gap < 0, a dot 0), scaled;
// empty for "Continuous", an unknown name, a pattern without length or a scale that is
// not positive.
std::vector<double> linetype_pattern(const Database& db, std::string_view name, double scale);

// The pieces of `line` (closed: back to its first point) that the pattern draws, each a
// polyline; a dot is a piece of two equal points. The pattern starts at the first point.
// An empty pattern gives the whole line.
std::vector<std::vector<Point2d>> apply_dashes(const std::vector<Point2d>& line, bool closed,
                                               const std::vector<double>& pattern);

}  // namespace platform::cad::plot

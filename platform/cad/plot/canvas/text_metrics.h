// Widths of single-line texts, as plots lay them out (stamp captions, centred and right
// aligned texts). Texts are measured in the face that stands for the drawing's font
// (font_map.h); a text's height is the em height of the face, and the width factor scales
// it across.
// Thread: any.
#pragma once

#include <string_view>

#include "platform/cad/plot/canvas/font_map.h"

namespace platform::cad::plot {

// Width in drawing units of `utf8` at `height` and `width_factor`, in `family`.
double text_width(std::string_view utf8, double height, double width_factor = 1.0,
                  std::string_view family = kSansFamily);

}  // namespace platform::cad::plot

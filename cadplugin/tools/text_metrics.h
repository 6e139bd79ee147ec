// Widths of single-line texts, for laying out stamp captions. Texts are measured in the
// Noto CJK face, which stands for the drawing's fonts (SimSun and the other Chinese faces,
// and the Latin ones); a text's height is the em height of the face, and the width factor
// scales it across.
// Thread: any.
#pragma once

#include <string_view>

namespace stamps {

// Width in drawing units of `utf8` at `height` and `width_factor`.
double text_width(std::string_view utf8, double height, double width_factor = 1.0);

}  // namespace stamps

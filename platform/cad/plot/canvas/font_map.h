// Which installed face stands for a drawing's font. Plots use fonts-noto-cjk: the Song,
// Fangsong and Kai faces (SimSun, 宋体, FangSong, KaiTi ...) map to Noto Serif CJK SC, every
// other face, the Hei faces and the .shx fonts included, to Noto Sans CJK SC.
// Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace platform::cad::plot {

inline constexpr const char* kSansFamily = "Noto Sans CJK SC";
inline constexpr const char* kSerifFamily = "Noto Serif CJK SC";

// The fontconfig family for a typeface name or a font file name (either may be empty).
std::string plot_font_family(std::string_view typeface, std::string_view file_name = {});

}  // namespace platform::cad::plot

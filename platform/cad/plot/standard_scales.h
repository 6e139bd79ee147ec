// The standard plot scales by their index (the layout's standard scale type, group 75):
// 0 scale to fit, 1-15 the architectural inch-to-foot scales, 16-32 the ratios 1:1 ... 1000:1.
// Thread: any.
#pragma once

#include <optional>

namespace platform::cad::plot {

inline constexpr int kScaleToFit = 0;
inline constexpr int kScaleOneToOne = 16;
inline constexpr int kStandardScaleCount = 33;

// Paper length per drawing length of a standard scale (1:100 gives 0.01); nullopt for
// scale to fit and indexes out of range.
std::optional<double> standard_scale_ratio(int index);

// The index of the standard scale of `ratio` (within a relative 1e-9); nullopt when none.
std::optional<int> standard_scale_index(double ratio);

}  // namespace platform::cad::plot

/*
 * Converts between a standard scale's index and its ratio of paper length to drawing length, using
 * one table whose position is the index. Going from index to ratio is a bounds check and a lookup.
 * Going back is a linear search with a relative tolerance, with 1:1 tried ahead of the table
 * because two entries hold that ratio.
 */
#include "platform/cad/plot/standard_scales.h"

#include <array>
#include <cmath>

namespace platform::cad::plot {
namespace {

// Turns inches of paper per foot of drawing into a plain ratio: 1/8 inch to the foot is 1/8/12 =
// 1/96.
constexpr double kInchesPerFoot = 12.0;
// Paper length per drawing length, by index; index 0 (fit) has none.
constexpr std::array<double, kStandardScaleCount> kRatios = {0.0,
                                                             1.0 / 128 / kInchesPerFoot,
                                                             1.0 / 64 / kInchesPerFoot,
                                                             1.0 / 32 / kInchesPerFoot,
                                                             1.0 / 16 / kInchesPerFoot,
                                                             3.0 / 32 / kInchesPerFoot,
                                                             1.0 / 8 / kInchesPerFoot,
                                                             3.0 / 16 / kInchesPerFoot,
                                                             1.0 / 4 / kInchesPerFoot,
                                                             3.0 / 8 / kInchesPerFoot,
                                                             1.0 / 2 / kInchesPerFoot,
                                                             3.0 / 4 / kInchesPerFoot,
                                                             1.0 / kInchesPerFoot,
                                                             3.0 / kInchesPerFoot,
                                                             6.0 / kInchesPerFoot,
                                                             1.0,
                                                             1.0,
                                                             1.0 / 2,
                                                             1.0 / 4,
                                                             1.0 / 8,
                                                             1.0 / 10,
                                                             1.0 / 16,
                                                             1.0 / 20,
                                                             1.0 / 30,
                                                             1.0 / 40,
                                                             1.0 / 50,
                                                             1.0 / 100,
                                                             2.0,
                                                             4.0,
                                                             8.0,
                                                             10.0,
                                                             100.0,
                                                             1000.0};
// Multiplied by the table's ratio in the search, so 1:100 accepts a deviation of 1e-11 and 1000:1
// one of 1e-6.
constexpr double kRelativeTolerance = 1e-9;

}  // namespace

std::optional<double> standard_scale_ratio(int index) {
  // kScaleToFit is 0, so this also turns away negative indexes, and the cast below sees only 1 to
  // 32.
  if (index <= kScaleToFit || index >= kStandardScaleCount)
    return std::nullopt;
  return kRatios[static_cast<size_t>(index)];
}

std::optional<int> standard_scale_index(double ratio) {
  // 1:1 first, so that it wins over the 1'=1' scale of the same ratio.
  if (std::fabs(ratio - 1.0) <= kRelativeTolerance)
    return kScaleOneToOne;
  // Starts at 1 because entry 0 is a placeholder: a ratio of exactly 0 would otherwise match it.
  for (int i = 1; i < kStandardScaleCount; ++i) {
    // A ratio stored as 0.0104166666667 is about 3e-14 away from 1/96, within the 1e-11 allowed
    // there, so it gives index 6.
    if (std::fabs(ratio - kRatios[static_cast<size_t>(i)]) <=
        kRelativeTolerance * kRatios[static_cast<size_t>(i)])
      return i;
  }
  // A NaN ratio ends here too, as its comparisons are all false.
  return std::nullopt;
}

}  // namespace platform::cad::plot

// The one-line text form of a plot-setting set as "VantorPlotSet.ini" stores it (31
// fields joined by "|", no escaping), and the changes the batch manager makes to a frame's
// copy of a set.
// Thread: any.
#pragma once

#include <string>
#include <string_view>

#include "cadplugin/tools/plot_set.h"

// Fewer than this many fields: the text is no set.
inline constexpr size_t kPlotSetMinFields = 22;

std::string FormatPlotSet(const PlotSet& set);
// False (and `out` untouched) when the text has fewer than 22 fields. Fields a shorter
// text lacks keep their defaults.
bool ParsePlotSet(std::string_view text, PlotSet* out);

// "1:n", the custom scale 1 to n, scale name "自定义".
void SetCustomScale(PlotSet& set, int denominator);
// The paper shown as `first` + `second`; the canonical media name is found again later.
void SetPaperName(PlotSet& set, std::string_view first, std::string_view second);
// "H" landscape (横向), "V" portrait (纵向); other codes change nothing.
void SetOrientation(PlotSet& set, std::string_view code);

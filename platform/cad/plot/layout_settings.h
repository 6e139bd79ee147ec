// The plot settings of a layout (or a page setup) as plain values: what the plot engine
// renders with and what the validator changes. Read from and written to the layout's
// AcDbPlotSettings tags, so that a drawing saved after a plot keeps them.
// Thread: the thread that owns the database.
#pragma once

#include <string>

#include "platform/cad/db/geometry.h"
#include "platform/cad/db/objects.h"

namespace platform::cad::plot {

// Group 72.
enum class PaperUnits { kInches = 0, kMillimeters = 1, kPixels = 2 };
// Group 73: how the plotted area is turned on the sheet.
enum class PlotRotation { k0 = 0, k90 = 1, k180 = 2, k270 = 3 };
// Group 74.
enum class PlotType {
  kDisplay = 0,  // what the active viewport shows
  kExtents = 1,  // everything drawn
  kLimits = 2,   // the drawing limits ($LIMMIN, $LIMMAX)
  kView = 3,     // the named view `view_name`
  kWindow = 4,   // `window_min` to `window_max`
  kLayout = 5,   // the paper of a paper-space layout
};

// Bits of group 70.
inline constexpr int kFlagPlotCentered = 4;
inline constexpr int kFlagPlotHidden = 8;
inline constexpr int kFlagUseStandardScale = 16;
inline constexpr int kFlagPlotPlotStyles = 32;
inline constexpr int kFlagScaleLineweights = 64;
inline constexpr int kFlagPrintLineweights = 128;

struct LayoutSettings {
  std::string config_name;  // "DWG To PDF.pc3", "Adobe PDF", ...
  std::string canonical_media_name;
  std::string style_sheet;  // "acad.ctb"; empty for none
  std::string view_name;    // for PlotType::kView
  PaperUnits paper_units = PaperUnits::kMillimeters;
  PlotRotation rotation = PlotRotation::k0;
  PlotType plot_type = PlotType::kExtents;
  Point2d window_min;  // drawing coordinates, for PlotType::kWindow
  Point2d window_max;
  bool use_standard_scale = true;
  int standard_scale = 0;           // index (standard_scales.h); 0 fits to the paper
  double custom_numerator = 1.0;    // paper units ...
  double custom_denominator = 1.0;  // ... per this many drawing units
  Point2d origin_mm;                // offset from the printable area's lower left
  bool centered = false;
  bool plot_with_plot_styles = true;
  bool plot_lineweights = true;
  bool scale_lineweights = false;
  bool hide_paper_space_objects = false;
};

// The settings stored in a layout or page setup; absent tags give the format's defaults.
LayoutSettings read_layout_settings(const PlotSettings& record);
// Writes every value back into the record's AcDbPlotSettings tags.
void write_layout_settings(const LayoutSettings& settings, PlotSettings& record);

}  // namespace platform::cad::plot

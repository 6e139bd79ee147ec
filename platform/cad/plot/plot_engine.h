// The plot engine: renders an area of a layout of a drawing with a layout's plot settings
// onto a sheet of the chosen media, as a vector PDF, a PNG, an HP-GL/2 PLT file or a DWF
// (this host's DWF is an SVG document: cairo_canvas.h).
//
// The area (plot type) is the active viewport's view, the extents, the limits, a named
// view, a window or the layout's paper. It is turned by the plot rotation, scaled by the
// standard scale of the index, the custom scale, or to fit the printable area, and placed
// centred or at the plot origin (millimetres from the printable area's lower-left corner).
// A style table whose name begins with "monochrome" plots every colour black, one whose
// name begins with "grayscale" every colour as its grey (when plot styles are on); lineweights are
// plotted when asked, scaled with the plot when asked. Thread: the thread that owns the database.
#pragma once

#include <filesystem>
#include <string>

#include "platform/cad/db/database.h"
#include "platform/cad/plot/canvas/cairo_canvas.h"
#include "platform/cad/plot/devices/media.h"
#include "platform/cad/plot/layout_settings.h"

namespace platform::cad::plot {

enum class PlotFormat { kPdf, kPng, kPlt, kDwf };

inline constexpr double kDefaultPngDotsPerInch = 150;

struct PlotRequest {
  std::string layout_name = "Model";  // "Model" or a paper-space layout's name (any case)
  LayoutSettings settings;
  MediaSize media;  // the device's sheet for settings.canonical_media_name
  PlotFormat format = PlotFormat::kPdf;
  std::filesystem::path output;
  double dots_per_inch = kDefaultPngDotsPerInch;  // PNG only
};

struct PlotResult {
  double paper_width_mm = 0;  // the sheet, as the media gives it
  double paper_height_mm = 0;
  // The scale used: `numerator` paper units (the settings' units) per `denominator`
  // drawing units; after a fit, the fitted scale.
  double numerator = 1;
  double denominator = 1;
  Point2d area_min;  // the plotted area in drawing coordinates
  Point2d area_max;
  size_t entities_plotted = 0;
};

// Plots. Errors: kPlotErrorUnknownLayout, kPlotErrorNothingToPlot (an empty area),
// kPlotErrorBadSettings (a scale or sheet that cannot be plotted, a missing view),
// kPlotErrorCannotWriteOutput. An output that failed is not left under its name.
Result<PlotResult> plot_layout(const Database& db, const PlotRequest& request);

// The area `settings` plot of a layout's block, in drawing coordinates (no output).
Result<std::pair<Point2d, Point2d>> plot_area(const Database& db, const BlockTableRecord& block,
                                              const LayoutSettings& settings);

// The block of a layout by name ("Model" is model space); null when there is none.
const BlockTableRecord* layout_block(const Database& db, std::string_view layout_name);

// The extents of what a block draws (what plot type extents plots); nullopt when empty.
std::optional<std::pair<Point2d, Point2d>> drawing_extents(const Database& db,
                                                           const BlockTableRecord& block);

}  // namespace platform::cad::plot

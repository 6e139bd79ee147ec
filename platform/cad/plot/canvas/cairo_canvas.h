// Canvases painted with cairo: a vector PDF (texts stay texts: the fonts are embedded with
// their Unicode maps, so text extraction reads them), a PNG at a chosen resolution on a
// white sheet, and the DWF of this host: one sheet as an SVG 1.1 document whose width and
// height are the sheet's in millimetres (texts drawn as glyph outlines). Output goes
// through the file layer's writer (platform/fs/pending_file.h) and takes its name only
// when finished. Thread: the thread that plots.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <memory>

#include "platform/cad/plot/canvas/canvas.h"

namespace platform::cad::plot {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Errors of the canvases (platform::Error code). Never renumber.
enum PlotError : int {
  kPlotErrorCannotWriteOutput = 601,  // the output file cannot be written
  kPlotErrorBadSettings = 602,        // settings that cannot be plotted
  kPlotErrorUnknownMedia = 603,       // the device has no such media
  kPlotErrorUnknownLayout = 604,      // the drawing has no such layout
  kPlotErrorNothingToPlot = 605,      // an empty area (extents of nothing)
};
constexpr ErrorDomain error_domain_of(PlotError) {
  return ErrorDomain::kCad;
}

// PDF of a sheet `width_mm` by `height_mm`.
Result<std::unique_ptr<Canvas>> make_pdf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm);
// DWF (the SVG document above) of a sheet `width_mm` by `height_mm`.
Result<std::unique_ptr<Canvas>> make_dwf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm);
// PNG of the sheet at `dots_per_inch`.
Result<std::unique_ptr<Canvas>> make_png_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm, double dots_per_inch);

}  // namespace platform::cad::plot

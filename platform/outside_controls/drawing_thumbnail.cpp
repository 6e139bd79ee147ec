// The drawing-tools stand-in's plotter, a program of its own beside the module (so the
// module needs no drawing code of its own in the host's process):
//   drawing_thumbnail DRAWING PNG [WIDTH HEIGHT]
// reads the drawing and plots its model-space extents, fitted and centred, into a PNG of
// 160 by 90 pixels (the viewer asks for its window's size). Exits 0 when the picture was written, 1
// for a file that is no drawing (or has nothing to plot), 2 for wrong arguments or a picture that
// cannot be written.
#include <cstdio>
#include <cstdlib>

#include "platform/cad/db/database.h"
#include "platform/cad/plot/plot_engine.h"

namespace plot = platform::cad::plot;

namespace {

constexpr int kWidthPx = 160;
constexpr int kHeightPx = 90;
// The largest picture asked for, per side.
constexpr int kMaxSidePx = 4096;
constexpr double kDotsPerInch = 150;
constexpr double kMillimetresPerInch = 25.4;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5)
    return 2;
  const int width = argc == 5 ? std::atoi(argv[3]) : kWidthPx;
  const int height = argc == 5 ? std::atoi(argv[4]) : kHeightPx;
  if (width <= 0 || height <= 0 || width > kMaxSidePx || height > kMaxSidePx)
    return 2;
  platform::cad::Database db;
  if (!db.read_dxf_file(argv[1]).ok())
    return 1;
  plot::PlotRequest request;
  request.layout_name = "Model";
  request.settings.plot_type = plot::PlotType::kExtents;
  request.settings.standard_scale = 0;  // fitted to the sheet
  request.settings.centered = true;
  request.settings.plot_lineweights = false;
  request.media.canonical_name = "Thumbnail";
  request.media.width_mm = width * kMillimetresPerInch / kDotsPerInch;
  request.media.height_mm = height * kMillimetresPerInch / kDotsPerInch;
  request.format = plot::PlotFormat::kPng;
  request.output = argv[2];
  request.dots_per_inch = kDotsPerInch;
  auto plotted = plot::plot_layout(db, request);
  if (!plotted.ok()) {
    std::fprintf(stderr, "%s\n", plotted.error().message.c_str());
    return plotted.error().is(plot::kPlotErrorCannotWriteOutput) ? 2 : 1;
  }
  return 0;
}

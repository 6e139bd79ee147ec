// The PLT canvas: HP-GL/2 in plotter units of 0.025 mm, one pen per colour (defined with PC
// in a 256-pen palette), widths with PW, fills in polygon mode, texts as LB labels in code
// page 936 (a plotter's own font, so only their place and size follow the drawing).
// Output goes to "<path>.part" and takes its name when finished.
// Thread: the thread that plots.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/cad/plot/canvas/canvas.h"

namespace platform::cad::plot {

inline constexpr double kHpglUnitsPerMm = 40.0;

Result<std::unique_ptr<Canvas>> make_hpgl_canvas(const std::filesystem::path& path, double width_mm,
                                                 double height_mm);

}  // namespace platform::cad::plot

// Plotting through a device, as the plot jobs do: the layout's settings name the device and
// its media; the device decides the format (a PDF file plotter writes PDF, the PLT plotter
// HP-GL/2). DWF devices and printer drivers do not plot here yet.
// Thread: the thread that owns the database.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/cad/plot/plot_engine.h"
#include "platform/cad/plot/plot_validator.h"

namespace platform::cad::plot {

inline constexpr int kPlotErrorDeviceCannotPlot = 609;  // the device has no output here yet

// Plots `layout_name` of `db` with `settings` to the file `output`. Errors: those of
// PlotSettingsValidator::media and of plot_layout, and kPlotErrorDeviceCannotPlot.
Result<PlotResult> plot_to_file(const Database& db, std::string_view layout_name,
                                const LayoutSettings& settings,
                                const PlotSettingsValidator& validator,
                                const std::filesystem::path& output);

}  // namespace platform::cad::plot

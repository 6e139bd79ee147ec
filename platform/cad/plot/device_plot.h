// Plotting through a device, as the plot jobs do: the layout's settings name the device and
// its media; the device decides the format (a PDF file plotter and a printer write PDF, a
// DWF plotter this host's DWF, the PLT plotter HP-GL/2). Plotting to a device, background
// plots and previews: plot_service.h.
// Thread: the thread that owns the database.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/cad/plot/plot_engine.h"
#include "platform/cad/plot/plot_validator.h"

namespace platform::cad::plot {

// 609 (a device without output) is no longer used: every device plots.

// Plots `layout_name` of `db` with `settings` to the file `output`. Errors: those of
// PlotSettingsValidator::media and of plot_layout.
Result<PlotResult> plot_to_file(const Database& db, std::string_view layout_name,
                                const LayoutSettings& settings,
                                const PlotSettingsValidator& validator,
                                const std::filesystem::path& output);

}  // namespace platform::cad::plot

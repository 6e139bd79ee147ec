/*
 * Turns a layout's settings into a plot request: the validator supplies the media and the device,
 * the device's kind picks the output format, and plot_layout does the plotting.
 */
#include "platform/cad/plot/device_plot.h"

namespace platform::cad::plot {

Result<PlotResult> plot_to_file(const Database& db, std::string_view layout_name,
                                const LayoutSettings& settings,
                                const PlotSettingsValidator& validator,
                                const std::filesystem::path& output) {
  // Settings whose media cannot be resolved return here, before plot_layout is reached.
  Result<MediaSize> media = validator.media(settings);
  if (!media.ok())
    return media.error();
  const PlotDevice* device = validator.device(settings.config_name);
  PlotRequest request;
  request.layout_name = std::string(layout_name);
  request.settings = settings;
  request.media = media.value();
  request.output = output;
  // A new device kind needs its own case, since nothing else here sets the format.
  switch (device->kind) {
    case DeviceKind::kPdfFilePlotter:
    case DeviceKind::kPrinter:  // a printer plotted to a file writes what it prints: PDF
      request.format = PlotFormat::kPdf;
      break;
    case DeviceKind::kPltPlotter:
      request.format = PlotFormat::kPlt;
      break;
    case DeviceKind::kDwfFilePlotter:
      request.format = PlotFormat::kDwf;
      break;
  }
  return plot_layout(db, request);
}

}  // namespace platform::cad::plot

// The plot settings validator: changes a layout's plot settings only to values the devices
// and the plot-style folder allow, and reads back what a plot will use (the paper size, the
// scale). Works on LayoutSettings (layout_settings.h reads and writes them in a layout).
// The catalog must outlive the validator.
// Thread: the thread that plots.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cad/plot/devices/plot_devices.h"
#include "platform/cad/plot/layout_settings.h"

namespace platform::cad::plot {

enum PlotSettingsError : int {
  kPlotErrorUnknownStyleSheet = 607,  // no such table in the plot-style folder
  kPlotErrorInvalidValue = 608,       // a scale, index or window out of range
};
constexpr ErrorDomain error_domain_of(PlotSettingsError) {
  return ErrorDomain::kCad;
}

// Writes the style tables a host ships ("acad.ctb", "monochrome.ctb", "grayscale.ctb",
// "DWF Virtual Pens.ctb") into `folder` when they are missing.
Result<void> install_default_style_tables(const std::filesystem::path& folder);

class PlotSettingsValidator {
 public:
  PlotSettingsValidator(PlotDeviceCatalog& catalog, std::filesystem::path style_sheet_dir)
      : catalog_(catalog), style_dir_(std::move(style_sheet_dir)) {}

  // Reads the configuration and plot-style folders again.
  void refresh_lists();
  std::vector<std::string> plot_device_list() const { return catalog_.device_names(); }
  // The device of a configuration name (any case); null when there is none.
  const PlotDevice* device(std::string_view config_name) const {
    return catalog_.find(config_name);
  }
  // The .ctb and .stb files of the plot-style folder, sorted.
  std::vector<std::string> plot_style_sheet_list() const;

  // Sets the device (its own spelling is kept) and the media: `media` when given, else the
  // current media when the device has it, else the device's first.
  Result<void> set_plot_cfg_name(LayoutSettings& s, std::string_view config_name,
                                 std::string_view media = {}) const;
  std::vector<std::string> canonical_media_name_list(const LayoutSettings& s) const;
  // The name shown for a canonical media name of the settings' device; the canonical name
  // itself when the device does not know it.
  std::string get_locale_media_name(const LayoutSettings& s, std::string_view canonical) const;
  Result<void> set_canonical_media_name(LayoutSettings& s, std::string_view canonical) const;
  Result<void> set_current_style_sheet(LayoutSettings& s, std::string_view name) const;
  Result<void> set_std_scale_type(LayoutSettings& s, int index) const;
  Result<void> set_custom_print_scale(LayoutSettings& s, double numerator,
                                      double denominator) const;
  Result<void> set_plot_window_area(LayoutSettings& s, Point2d a, Point2d b) const;
  void set_plot_type(LayoutSettings& s, PlotType type) const { s.plot_type = type; }
  void set_plot_paper_units(LayoutSettings& s, PaperUnits u) const { s.paper_units = u; }
  void set_plot_rotation(LayoutSettings& s, PlotRotation r) const { s.rotation = r; }
  void set_use_standard_scale(LayoutSettings& s, bool on) const { s.use_standard_scale = on; }
  void set_plot_origin(LayoutSettings& s, Point2d mm) const { s.origin_mm = mm; }
  void set_plot_centered(LayoutSettings& s, bool on) const { s.centered = on; }
  void set_plot_with_plot_styles(LayoutSettings& s, bool on) const { s.plot_with_plot_styles = on; }
  void set_plot_lineweights(LayoutSettings& s, bool on) const { s.plot_lineweights = on; }
  void set_scale_lineweights(LayoutSettings& s, bool on) const { s.scale_lineweights = on; }
  void set_plot_hidden(LayoutSettings& s, bool on) const { s.hide_paper_space_objects = on; }

  // The sheet of the settings' media, in millimetres. kPlotErrorUnknownDevice,
  // kPlotErrorUnknownMedia.
  Result<MediaSize> media(const LayoutSettings& s) const;
  // The scale a plot with a standard scale or a custom scale uses, as paper units per drawing
  // unit; nullopt for scale to fit (known only after the plot: PlotResult).
  std::optional<double> custom_print_scale(const LayoutSettings& s) const;

 private:
  PlotDeviceCatalog& catalog_;
  std::filesystem::path style_dir_;
};

}  // namespace platform::cad::plot

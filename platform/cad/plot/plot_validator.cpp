/*
 * Tests each requested plot setting against the device catalog, the plot-style folder or a numeric
 * range before storing it in the caller's LayoutSettings, and reads the chosen paper and scale
 * back from those settings. The validator keeps no plot settings itself, so one instance can serve
 * several layouts. The checking setters assign only after their tests have passed, so a refused
 * call leaves the settings as they were. Media names are looked up within the device that the
 * settings name, which means the device has to be set before its media. Style tables are listed
 * from disk at each call, while device changes are picked up through refresh_lists.
 */
#include "platform/cad/plot/plot_validator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "platform/cad/plot/canvas/cairo_canvas.h"
#include "platform/cad/plot/standard_scales.h"
#include "platform/text/case.h"

namespace platform::cad::plot {
namespace {

Error unknown_device(std::string_view name) {
  return Error{kPlotErrorUnknownDevice, "no plot device \"" + std::string(name) + "\""};
}

}  // namespace

// Tables already in the folder are kept, so edited ones survive repeated calls. The first table
// that cannot be written ends the call, and those written before it stay.
Result<void> install_default_style_tables(const std::filesystem::path& folder) {
  struct Table {
    const char* name;
    const char* colours;
  };
  // Stand-in tables: the colour rule is all the engine reads (by the name, for now).
  constexpr Table kTables[] = {{"acad.ctb", "Object"},
                               {"monochrome.ctb", "Black"},
                               {"grayscale.ctb", "Grey"},
                               {"DWF Virtual Pens.ctb", "Object"}};
  std::error_code ec;
  // A folder that cannot be made is not reported here but by the first table that fails to write.
  std::filesystem::create_directories(folder, ec);
  for (const Table& t : kTables) {
    std::filesystem::path path = folder / t.name;
    if (std::filesystem::exists(path, ec))
      continue;
    // Binary mode keeps the explicit \r\n as it is; Windows text mode would turn it into \r\r\n.
    std::ofstream out(path, std::ios::binary);
    out << "[PlotStyleTable]\r\nColor=" << t.colours << "\r\n";
    // Pushes the buffered text out before the stream is tested. Left to the destructor, a write
    // error such as a full disk would go unnoticed.
    out.flush();
    if (!out)
      return Error{kPlotErrorCannotWriteOutput, "cannot write " + path.string()};
  }
  return Success{};
}

void PlotSettingsValidator::refresh_lists() {
  catalog_.refresh();
}

// A style folder that is missing gives an empty list, because the error_code overloads are used
// instead of the throwing ones.
std::vector<std::string> PlotSettingsValidator::plot_style_sheet_list() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(style_dir_, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string extension = it->path().extension().string();
    // Matches extensions in either case, so "X.CTB" counts, and leaves out a subfolder that
    // happens to be named like a table.
    if (it->is_regular_file(ec) && (platform::text::equals_ignore_case(extension, ".ctb") ||
                                    platform::text::equals_ignore_case(extension, ".stb")))
      names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, so the list is sorted. The comparison is by character code,
  // which puts "DWF Virtual Pens.ctb" before "acad.ctb".
  std::sort(names.begin(), names.end());
  return names;
}

Result<void> PlotSettingsValidator::set_plot_cfg_name(LayoutSettings& s,
                                                      std::string_view config_name,
                                                      std::string_view media_name) const {
  const PlotDevice* device = catalog_.find(config_name);
  if (device == nullptr)
    return unknown_device(config_name);
  std::string media(media_name);
  if (media.empty())
    media = find_media(device->media, s.canonical_media_name)
                ? s.canonical_media_name
                : device->media.front().canonical_name;
  else if (find_media(device->media, media) == nullptr)
    return Error{kPlotErrorUnknownMedia, device->config_name + " has no media \"" + media + "\""};
  // Device and media change together, once both are known to fit, so the settings never pair a new
  // device with a media it was found to lack.
  s.config_name = device->config_name;
  s.canonical_media_name = media;
  return Success{};
}

std::vector<std::string> PlotSettingsValidator::canonical_media_name_list(
    const LayoutSettings& s) const {
  std::vector<std::string> names;
  if (const PlotDevice* device = catalog_.find(s.config_name)) {
    for (const MediaSize& m : device->media)
      names.push_back(m.canonical_name);
  }
  return names;
}

std::string PlotSettingsValidator::get_locale_media_name(const LayoutSettings& s,
                                                         std::string_view canonical) const {
  if (const PlotDevice* device = catalog_.find(s.config_name)) {
    if (const MediaSize* m = find_media(device->media, canonical))
      return m->localized_name;
  }
  return std::string(canonical);
}

// Judges the media by the device already in the settings, so a device name the catalog does not
// know fails first, with kPlotErrorUnknownDevice.
Result<void> PlotSettingsValidator::set_canonical_media_name(LayoutSettings& s,
                                                             std::string_view canonical) const {
  const PlotDevice* device = catalog_.find(s.config_name);
  if (device == nullptr)
    return unknown_device(s.config_name);
  const MediaSize* media = find_media(device->media, canonical);
  if (media == nullptr)
    return Error{kPlotErrorUnknownMedia,
                 device->config_name + " has no media \"" + std::string(canonical) + "\""};
  // The device's own spelling, as for the device name.
  s.canonical_media_name = media->canonical_name;
  return Success{};
}

Result<void> PlotSettingsValidator::set_current_style_sheet(LayoutSettings& s,
                                                            std::string_view name) const {
  // An empty name means no style table and is accepted without looking at the folder.
  if (!name.empty()) {
    std::vector<std::string> sheets = plot_style_sheet_list();
    auto found = std::find_if(sheets.begin(), sheets.end(), [&](const std::string& sheet) {
      return platform::text::equals_ignore_case(sheet, name);
    });
    if (found == sheets.end())
      return Error{kPlotErrorUnknownStyleSheet,
                   "no plot style table \"" + std::string(name) + "\""};
    s.style_sheet = *found;
    return Success{};
  }
  s.style_sheet.clear();
  return Success{};
}

// Stores the index only. It takes effect in custom_print_scale while use_standard_scale is on.
Result<void> PlotSettingsValidator::set_std_scale_type(LayoutSettings& s, int index) const {
  if (index < 0 || index >= kStandardScaleCount)
    return Error{kPlotErrorInvalidValue, "no standard scale " + std::to_string(index)};
  s.standard_scale = index;
  return Success{};
}

Result<void> PlotSettingsValidator::set_custom_print_scale(LayoutSettings& s, double numerator,
                                                           double denominator) const {
  // Written as !(x > 0) so that NaN, which fails every comparison, is refused along with zero and
  // negatives. Infinity passes that test and needs the isfinite checks.
  if (!(numerator > 0) || !(denominator > 0) || !std::isfinite(numerator) ||
      !std::isfinite(denominator))
    return Error{kPlotErrorInvalidValue, "a custom scale must be positive"};
  s.custom_numerator = numerator;
  s.custom_denominator = denominator;
  return Success{};
}

Result<void> PlotSettingsValidator::set_plot_window_area(LayoutSettings& s, Point2d a,
                                                         Point2d b) const {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return Error{kPlotErrorInvalidValue, "the window is not finite"};
  // Sorts each axis on its own, so any two opposite corners will do: (0, 20) and (10, 5) give the
  // minimum (0, 5) and the maximum (10, 20).
  s.window_min = {std::min(a.x, b.x), std::min(a.y, b.y)};
  s.window_max = {std::max(a.x, b.x), std::max(a.y, b.y)};
  return Success{};
}

// Looks both names up again, since settings can also be filled without the setters. The result is
// a copy, so it does not depend on the catalog's list staying unchanged.
Result<MediaSize> PlotSettingsValidator::media(const LayoutSettings& s) const {
  const PlotDevice* device = catalog_.find(s.config_name);
  if (device == nullptr)
    return unknown_device(s.config_name);
  const MediaSize* m = find_media(device->media, s.canonical_media_name);
  if (m == nullptr)
    return Error{kPlotErrorUnknownMedia,
                 device->config_name + " has no media \"" + s.canonical_media_name + "\""};
  return *m;
}

std::optional<double> PlotSettingsValidator::custom_print_scale(const LayoutSettings& s) const {
  // The division needs a nonzero denominator, which set_custom_print_scale ensures for values
  // stored through it.
  if (!s.use_standard_scale)
    return s.custom_numerator / s.custom_denominator;
  return standard_scale_ratio(s.standard_scale);
}

}  // namespace platform::cad::plot

/*
 * Builds the list of devices that can be plotted to and answers lookups in it by name. A refresh
 * rebuilds the whole list in a fixed order: three built-in file plotters, then the .pc3 files of
 * the configuration folders, then the installed printers. Each .pc3 file is parsed into a
 * PlotDevice, which replaces an entry of the same name or is appended. The constructors end in a
 * refresh, so a catalog is filled from the start, and lookups walk the resulting list without
 * touching the disk.
 */
#include "platform/cad/plot/devices/plot_devices.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/text/case.h"

namespace platform::cad::plot {
namespace {

// A .pc3 file larger than this is not a stand-in configuration.
constexpr std::uintmax_t kMaxPc3Bytes = 1 << 20;

std::string trim(std::string text) {
  // The carriage return counts as blank because read_pc3 opens files in binary mode, where getline
  // leaves it at the end of a CRLF line.
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  size_t start = text.find_first_not_of(" \t");
  // After the loop above, npos can only mean an empty string; substr(npos) would throw on it.
  return start == std::string::npos ? std::string() : text.substr(start);
}

const std::vector<MediaSize>& default_media(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kPltPlotter:
      return iso_pen_plotter_media();
    case DeviceKind::kPrinter:
      return printer_media();
    default:
      return iso_file_plotter_media();
  }
}

// Does not fail: a file that is missing, too large or not in the text format still yields a device
// with its file name, the default kind and that kind's standard sheets.
PlotDevice read_pc3(const std::filesystem::path& path) {
  PlotDevice device;
  device.config_name = path.filename().string();
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::string section;
  if (!ec && size <= kMaxPc3Bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      line = trim(line);
      if (line.empty() || line[0] == ';')
        continue;
      if (line.front() == '[' && line.back() == ']') {
        // Drops the two brackets: "[Media]" has 7 characters, so substr(1, 5) gives "Media".
        section = line.substr(1, line.size() - 2);
        continue;
      }
      size_t equals = line.find('=');
      if (equals == std::string::npos)
        continue;
      std::string key = trim(line.substr(0, equals)), value = trim(line.substr(equals + 1));
      if (platform::text::equals_ignore_case(section, "Plotter") &&
          platform::text::equals_ignore_case(key, "Driver")) {
        // Another value, PDF included, leaves the kind at its default, kPdfFilePlotter.
        if (platform::text::equals_ignore_case(value, "DWF"))
          device.kind = DeviceKind::kDwfFilePlotter;
        else if (platform::text::equals_ignore_case(value, "PLT"))
          device.kind = DeviceKind::kPltPlotter;
      } else if (platform::text::equals_ignore_case(section, "Media")) {
        // A key from which no media size can be made is skipped, and the rest of the section still
        // counts.
        if (std::optional<MediaSize> media = media_from_canonical_name(key)) {
          media->localized_name = value.empty() ? key : value;
          device.media.push_back(*media);
        }
      }
    }
  }
  // Chosen after the loop because the sheets depend on the kind, and the Driver line may stand
  // anywhere in the file.
  if (device.media.empty())
    device.media = default_media(device.kind);
  return device;
}

}  // namespace

std::string pc3_text(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kDwfFilePlotter:
      return "[Plotter]\r\nDriver=DWF\r\n";
    case DeviceKind::kPltPlotter:
      return "[Plotter]\r\nDriver=PLT\r\n";
    default:
      return "[Plotter]\r\nDriver=PDF\r\n";
  }
}

PlotDeviceCatalog::PlotDeviceCatalog(std::filesystem::path printer_config_dir,
                                     std::vector<std::string> installed_printers)
    : PlotDeviceCatalog(std::vector<std::filesystem::path>{std::move(printer_config_dir)},
                        std::move(installed_printers)) {}

PlotDeviceCatalog::PlotDeviceCatalog(std::vector<std::filesystem::path> printer_config_dirs,
                                     std::vector<std::string> installed_printers)
    : folders_(std::move(printer_config_dirs)), printers_(std::move(installed_printers)) {
  // No printer source can be set yet, so this first pass keeps the printers passed in.
  refresh();
}

void PlotDeviceCatalog::refresh() {
  if (printer_source_)
    printers_ = printer_source_();
  // Pointers handed out by find() point into this vector and are invalid from here on.
  devices_.clear();
  devices_.push_back({"DWG To PDF.pc3", DeviceKind::kPdfFilePlotter, iso_file_plotter_media()});
  devices_.push_back({"DWF6 ePlot.pc3", DeviceKind::kDwfFilePlotter, iso_file_plotter_media()});
  devices_.push_back({"PLT Plotter.pc3", DeviceKind::kPltPlotter, iso_pen_plotter_media()});
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& folder : folders_) {
    std::vector<std::filesystem::path> in_folder;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) &&
          platform::text::equals_ignore_case(it->path().extension().string(), ".pc3"))
        in_folder.push_back(it->path());
    }
    // Directory iteration has no defined order. Sorting inside each folder, not over all files,
    // keeps the folder order, so a later folder's file still wins.
    std::sort(in_folder.begin(), in_folder.end());
    files.insert(files.end(), in_folder.begin(), in_folder.end());
  }
  for (const auto& file : files) {
    PlotDevice device = read_pc3(file);
    // A file of a shipped plotter's name configures that plotter.
    auto same = std::find_if(devices_.begin(), devices_.end(), [&](const PlotDevice& d) {
      return platform::text::equals_ignore_case(d.config_name, device.config_name);
    });
    if (same != devices_.end())
      *same = device;
    else
      devices_.push_back(device);
  }
  // Printers are appended without the name check above; find() returns the first match, so a .pc3
  // device of the same name comes before a printer.
  for (const std::string& printer : printers_)
    devices_.push_back({printer, DeviceKind::kPrinter, printer_media()});
}

std::vector<std::string> PlotDeviceCatalog::device_names() const {
  std::vector<std::string> names;
  for (const PlotDevice& d : devices_)
    names.push_back(d.config_name);
  return names;
}

const PlotDevice* PlotDeviceCatalog::find(std::string_view config_name) const {
  for (const PlotDevice& d : devices_) {
    if (platform::text::equals_ignore_case(d.config_name, config_name))
      return &d;
  }
  return nullptr;
}

}  // namespace platform::cad::plot

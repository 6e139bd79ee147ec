// The plot devices a host offers: the file plotters it ships ("DWG To PDF.pc3",
// "DWF6 ePlot.pc3", "PLT Plotter.pc3"), every .pc3 file in the printer configuration folder
// (PrinterConfigDir), and the installed printers the caller names ("Adobe PDF",
// "PDFCreator", ...). Names match without regard to case.
//
// A .pc3 file here is text:
//   [Plotter]
//   Driver=PDF            (PDF, DWF or PLT; PDF when absent)
//   [Media]
//   <canonical name>=<localised name>   (sizes from the canonical name's "(W_x_H_MM)")
// and a file without a [Media] section offers the ISO sheets. A file that is not such text
// counts as a PDF file plotter with the ISO sheets.
// Thread: the thread that plots.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/plot/devices/media.h"
#include "platform/result.h"

namespace platform::cad::plot {

enum PlotDeviceError : int {
  kPlotErrorUnknownDevice = 606,  // no device of that configuration name
};
constexpr ErrorDomain error_domain_of(PlotDeviceError) {
  return ErrorDomain::kCad;
}

enum class DeviceKind {
  kPdfFilePlotter,  // writes a PDF file
  kDwfFilePlotter,  // writes a DWF file (not rendered yet)
  kPltPlotter,      // writes HP-GL/2
  kPrinter,         // a printer driver: plots to the device
};

struct PlotDevice {
  std::string config_name;
  DeviceKind kind = DeviceKind::kPdfFilePlotter;
  std::vector<MediaSize> media;
};

// The stand-in files of the file plotters a host ships (the text format above).
std::string pc3_text(DeviceKind kind);

class PlotDeviceCatalog {
 public:
  PlotDeviceCatalog(std::filesystem::path printer_config_dir,
                    std::vector<std::string> installed_printers);
  // Several configuration folders (PrinterConfigDir may name more than one): a file of
  // a later folder configures a device of the same name again.
  PlotDeviceCatalog(std::vector<std::filesystem::path> printer_config_dirs,
                    std::vector<std::string> installed_printers);

  // Reads the printer configuration folders again.
  void refresh();
  // Where refresh() reads the installed printers from (the machine's printers:
  // printers.h); without one the printers given to the constructor stay.
  void set_printer_source(std::function<std::vector<std::string>()> source) {
    printer_source_ = std::move(source);
  }
  // Shipped plotters, then the folder's .pc3 files (by name), then the printers.
  std::vector<std::string> device_names() const;
  // The device of `config_name` (any case); null when there is none.
  const PlotDevice* find(std::string_view config_name) const;

 private:
  std::vector<std::filesystem::path> folders_;
  std::vector<std::string> printers_;
  std::function<std::vector<std::string>()> printer_source_;
  std::vector<PlotDevice> devices_;
};

}  // namespace platform::cad::plot

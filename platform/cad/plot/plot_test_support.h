// Helpers shared by the plot tests: printers to install and the numbers of PLT files.
// For tests only. Thread: the test's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/plot/canvas/hpgl_canvas.h"
#include "platform/cad/plot/devices/printers.h"

namespace platform::cad::plot {

// A printer of `driver` named `name`; `program` is its driver program, if it has one.
inline PrinterInstall Printer(const std::string& name, PrinterDriver driver,
                              const std::filesystem::path& program = {}) {
  PrinterInstall install;
  install.name = name;
  install.driver = driver;
  install.driver_program = program;
  return install;
}

// The comma-separated plotter units of a PLT command's arguments, in millimetres.
inline std::vector<double> PltMillimetres(std::string_view list) {
  std::vector<double> values;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    values.push_back(std::stod(std::string(list.substr(start, comma - start))) / kHpglUnitsPerMm);
    start = comma == std::string_view::npos ? list.size() : comma + 1;
  }
  return values;
}

}  // namespace platform::cad::plot

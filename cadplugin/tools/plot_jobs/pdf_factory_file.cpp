#include "cadplugin/tools/plot_jobs/pdf_factory_file.h"

#include <chrono>
#include <system_error>

#include "platform/text/case.h"

namespace {

// File systems keep times coarser than the clock (FAT to 2 s): a file written just after
// the plot began may carry a time just before it.
constexpr std::chrono::seconds kFileTimeSlack{2};

}  // namespace

bool IsPdfFactoryPlotter(const std::string& plotter) {
  return platform::text::to_upper(plotter).find("PDFFACTORY") != std::string::npos;
}

std::string PdfFactoryFileName(const std::filesystem::path& drawing) {
  return drawing.stem().string() + ".pdf";
}

std::filesystem::file_time_type PdfFactoryPlotStart() {
  return std::filesystem::file_time_type::clock::now() - kFileTimeSlack;
}

bool WrittenSince(const std::filesystem::path& file, std::filesystem::file_time_type since) {
  std::error_code error;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, error);
  return !error && written >= since;
}

bool IsPdfFactoryFile(const std::filesystem::path& file, const std::string& fileName,
                      std::filesystem::file_time_type since) {
  return platform::text::equals_ignore_case(file.filename().string(), fileName) &&
         WrittenSince(file, since);
}

#include "platform/cad/host/installed_files.h"

#include <fstream>
#include <memory>
#include <system_error>

#include "platform/cad/db/database.h"
#include "platform/cad/host/host_errors.h"

namespace platform::cad {

namespace {

// This host draws text with its own fonts: the files are there so that the searches the
// drawing tools make find what an installation has. They hold no shapes (a SHAPE's box is
// read from a real shape file only, and these are none).
constexpr const char* kShapeFontText = "; shape font of the CAD host stand-in\r\n";

bool is_present(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::exists(file, error);
}

}  // namespace

Result<void> install_shipped_files(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path templates = folder / "Template";
  const std::filesystem::path fonts = folder / "Fonts";
  std::filesystem::create_directories(templates, error);
  std::filesystem::create_directories(fonts, error);
  const std::filesystem::path acad_dwt = templates / "acad.dwt";
  if (!is_present(acad_dwt)) {
    Result<void> saved = Database::create_default()->save_as(acad_dwt);
    if (!saved.ok())
      return saved;
  }
  for (const char* name : kShippedShapeFonts) {
    const std::filesystem::path font = fonts / name;
    if (is_present(font))
      continue;
    std::ofstream out(font, std::ios::binary);
    out << kShapeFontText;
    if (!out)
      return Error{kHostFileFailed, "cannot write " + font.string()};
  }
  return Success{};
}

}  // namespace platform::cad

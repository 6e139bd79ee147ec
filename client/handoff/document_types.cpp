/*
 * Turns a path into a type code in two steps: the extension is cut out and upper-cased, then
 * looked up in a fixed table.
 */
#include "client/handoff/document_types.h"

#include <array>
#include <utility>

#include "platform/text/case.h"

std::string GetFileExtension(std::string_view path) {
  // Folder separators are not looked at: "D:\v1.2\readme" gives "2\README", which matches no row
  // and ends as kFileTypeOther.
  const auto dot = path.rfind('.');
  return platform::text::to_upper(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

int GetFileTypeCode(std::string_view extension) {
  // The size must follow the number of rows: too small does not compile, too large adds rows with
  // an empty name and code 0.
  static constexpr std::array<std::pair<std::string_view, int>, 21> kTypes = {{
      {"DWG", kFileTypeDrawing},  {"DXF", kFileTypeDrawing}, {"DWF", kFileTypeDrawing},
      {"DOC", kFileTypeOffice},   {"DOCX", kFileTypeOffice}, {"XLS", kFileTypeOffice},
      {"XLSX", kFileTypeOffice},  {"PPT", kFileTypeOffice},  {"PPTX", kFileTypeOffice},
      {"FRM", kFileTypeForm},     {"PDF", kFileTypePdf},     {"JPG", kFileTypePicture},
      {"JPEG", kFileTypePicture}, {"TIF", kFileTypePicture}, {"TIFF", kFileTypePicture},
      {"PNG", kFileTypePicture},  {"BMP", kFileTypePicture}, {"RVT", kFileTypeRevit},
      {"RFA", kFileTypeRevit},    {"ADSK", kFileTypeRevit},  {"RTE", kFileTypeRevit},
  }};
  const std::string upper = platform::text::to_upper(extension);
  if (upper.empty())
    return kFileTypeOther;
  for (const auto& [name, code] : kTypes)
    if (name == upper)
      return code;
  return kFileTypeOther;
}

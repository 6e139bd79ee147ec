/*
 * Converts between what a queued file is and what its grid row shows or stores: size, versioned
 * name, operation, icon and reference text. The functions keep no state; the size text alone
 * depends on something besides its arguments, the unit names in the string table.
 */
#include "client/upload/upload_text.h"

#include <array>
#include <utility>

#include "client/upload/sync_resources.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

std::string UnitText(std::uint64_t bytes, std::uint64_t unit, int unitString) {
  return platform::text::format("%.2f", static_cast<double>(bytes) / static_cast<double>(unit)) +
         " " + ui::load_string(unitString);
}

}  // namespace

// Tested from the largest unit down with a strict comparison, so an exact bound stays in the
// smaller unit: 1048576 is not above kMiB and becomes 1024.00 KB.
std::string FormatFileSizeText(std::uint64_t bytes) {
  if (bytes > kGiB)
    return UnitText(bytes, kGiB, IDS_SIZE_GB);
  if (bytes > kMiB)
    return UnitText(bytes, kMiB, IDS_SIZE_MB);
  if (bytes > kKiB)
    return UnitText(bytes, kKiB, IDS_SIZE_KB);
  return std::to_string(bytes) + " " + ui::load_string(IDS_SIZE_BYTES);
}

std::string GetVersionedFileName(const std::string& name, int version) {
  const int shown = version < 1 ? 1 : version;
  const std::string mark = "-$" + std::to_string(shown) + "$";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return name + mark;
  // The second part starts at the dot and keeps it. For ".dwg" the first part is empty, giving
  // "-$1$.dwg".
  return name.substr(0, dot) + mark + name.substr(dot);
}

UploadOperation UploadOperationFromText(std::string_view text) {
  if (text == kOperationNewFile)
    return kUploadNewFile;
  if (text == kOperationOverwrite)
    return kUploadOverwrite;
  if (text == kOperationNewVersion)
    return kUploadNewVersion;
  return kUploadNone;
}

// The array size must match the entries: a spare slot would hold an empty extension with icon 0
// and catch files without an extension.
int GetFileIconIndex(std::string_view upperExtension) {
  static constexpr std::array<std::pair<std::string_view, int>, 23> kIcons = {{
      {"DWG", 4},   {"DXF", 5},   {"DWF", 6},   {"BMP", 7},   {"DIB", 8},   {"JPG", 9},
      {"GIF", 10},  {"JPEG", 11}, {"PNG", 12},  {"DOC", 13},  {"DOCX", 14}, {"XLS", 15},
      {"XLSX", 16}, {"PPT", 17},  {"PPTX", 18}, {"TXT", 19},  {"RTF", 19},  {"ZIP", 20},
      {"RAR", 21},  {"PDF", 22},  {"AVI", 23},  {"RMVB", 24}, {"WMV", 25},
  }};
  for (const auto& [extension, icon] : kIcons)
    if (extension == upperExtension)
      return icon;
  return kOtherFileIcon;
}

std::string XrefCellText(const std::string& xrefInfo) {
  const size_t first = xrefInfo.find_first_not_of(" \t\r\n");
  const size_t last = xrefInfo.find_last_not_of(" \t\r\n");
  // The npos test guards the indexing for blank text. In " [ ]" first is 1 and last is 3, and the
  // next non-blank after 1 is 3, so the list is empty.
  if (first != std::string::npos && xrefInfo[first] == '[' && xrefInfo[last] == ']' &&
      xrefInfo.find_first_not_of(" \t\r\n", first + 1) == last)
    return std::string();
  return xrefInfo;
}

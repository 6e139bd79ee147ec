#include "cadplugin/core/drawing/drawing_versions.h"

#include <cctype>
#include <string>

#include "platform/fs/regular_file.h"

namespace {

// How much of a DXF file is searched for the header's $ACADVER: it is the header's first
// variable, so it lies in the first few hundred bytes.
constexpr size_t kHeaderSearchBytes = 4096;

std::optional<int> TwoDigits(const std::string& text, size_t at) {
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return std::nullopt;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

int HighestReadableDwgFormat(int releaseYear) {
  if (releaseYear >= 2016)
    return 30;
  if (releaseYear >= 2013)
    return 27;
  if (releaseYear >= 2010)
    return 24;
  return 21;
}

std::optional<int> ReadDwgFormatNumber(const std::filesystem::path& path) {
  // A record may name anything: a FIFO or a device is no drawing, and is never waited on.
  const std::optional<std::string> read =
      platform::fs::read_regular_file_start(path, kHeaderSearchBytes);
  if (!read)
    return std::nullopt;
  const std::string& head = *read;
  if (head.rfind("AC10", 0) == 0)
    return TwoDigits(head, 4);
  const size_t variable = head.find("$ACADVER");
  if (variable == std::string::npos)
    return std::nullopt;
  const size_t mark = head.find("AC10", variable);
  return mark == std::string::npos ? std::nullopt : TwoDigits(head, mark + 4);
}

bool IsDwgVersionOpenable(const std::filesystem::path& path, int releaseYear) {
  const std::optional<int> format = ReadDwgFormatNumber(path);
  return !format || *format <= HighestReadableDwgFormat(releaseYear);
}

/*
 * Checks a single name, or a path's last component, byte by byte.
 */
#include "platform/fs/windows_name.h"

namespace platform::fs {

bool is_valid_windows_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would otherwise compare as negative and be refused.
    if (static_cast<unsigned char>(c) < 0x20)
      return false;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

bool has_valid_windows_name(const std::filesystem::path& path) {
  return is_valid_windows_name(path.filename().native());
}

}  // namespace platform::fs

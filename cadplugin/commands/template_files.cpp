/*
 * Lists the names, not the paths, of what lies directly in a folder: subfolders in one function,
 * drawings and templates in the other.
 */
#include "cadplugin/commands/template_files.h"

#include <algorithm>
#include <system_error>

std::vector<std::string> ListSubfolders(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code, a folder that cannot be opened gives an empty list and does not throw.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kind;
    if (entry.is_directory(kind))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListDrawingFiles(const std::filesystem::path& folder, bool sorted) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kind;
    if (entry.is_directory(kind))
      continue;
    const std::string name = entry.path().filename().string();
    // Matches anywhere in the name: "a.dwg.bak" is listed, "A.DWG" is not.
    if (name.find(".dwg") != std::string::npos || name.find(".dwt") != std::string::npos)
      names.push_back(name);
  }
  // The folder's own order is the order of the directory stream.
  if (sorted)
    std::sort(names.begin(), names.end());
  return names;
}

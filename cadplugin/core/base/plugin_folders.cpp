/*
 * Finds the folder of the binary holding this code and the application-data folder, falling back
 * to the former when the latter cannot be created.
 */
#include "cadplugin/core/base/plugin_folders.h"

#include <dlfcn.h>

#include <system_error>

#include "platform/fs/folders.h"

std::filesystem::path GetModuleFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&GetModuleFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code error;
  // The reported name may be relative, so it is made absolute before its parent is taken.
  const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::filesystem::path() : file.parent_path();
}

// An empty folder passes too: the test is whether it can be opened for listing.
bool FolderHasEntries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // "." and ".." are found by the search in any folder that exists.
  return !error;
}

std::filesystem::path GetAppDataFolder() {
  const std::filesystem::path folder = platform::fs::atelion_folder();
  if (FolderHasEntries(folder))
    return folder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    return GetModuleFolder();
  return folder;
}

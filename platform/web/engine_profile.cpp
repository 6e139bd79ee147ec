/*
 * Finds a profile folder for one engine start by trying a fixed row of folder names in order and
 * keeping the lock on the first that can be had.
 */
#include "platform/web/engine_profile.h"

#include <string>
#include <system_error>

#include "platform/web/errors.h"

namespace platform::web {

std::filesystem::path EngineProfile::folder_of(const std::filesystem::path& cache_path, int index) {
  if (index == 0)
    return cache_path;
  // A sibling, not a folder inside: Chromium takes the folders of its profile folder for
  // profiles of its own.
  std::filesystem::path base = cache_path;
  // A path ending in a slash has no filename: "/c/Cache/" becomes "/c/Cache", so index 1 gives
  // "/c/Cache-2", not "/c/Cache/-2".
  if (!base.has_filename())
    base = base.parent_path();
  return base.string() + "-" + std::to_string(index + 1);
}

Result<EngineProfile> EngineProfile::claim(const std::filesystem::path& cache_path) {
  if (cache_path.empty())
    return Error{kErrorEngineStart, "the engine needs a cache path"};
  for (int index = 0; index < kEngineProfilesMax; ++index) {
    std::filesystem::path folder = folder_of(cache_path, index);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Does not wait, so a folder in use sends the loop straight on to the next index.
    Result<fs::LockFile> lock = fs::LockFile::acquire_folder(folder, fs::kNoWait);
    if (lock.ok())
      return EngineProfile(std::move(folder), std::move(lock).value());
  }
  return Error{kErrorEngineStart,
               "every profile folder of " + cache_path.string() + " is held by a running engine"};
}

}  // namespace platform::web

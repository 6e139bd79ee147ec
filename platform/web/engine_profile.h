// EngineProfile: the Chromium profile folder that one engine start holds.
//
// Chromium refuses a second browser process on a profile folder that a running one uses
// (it ends with "Failed to create a ProcessSingleton", exit code 21), and two hosts of the
// same user (the client and the browser control in the CAD program) are given the same
// cache path. So each start takes the first folder derived from its cache path that no
// running engine holds: the cache path itself, then "<cache path>-2", "<cache path>-3" and
// so on. The holder keeps a lock on the folder (platform/fs/lock_file.h) for the engine's
// life, which the kernel drops when the process ends, also when it dies.
//
// Move-only. Thread: any.
#pragma once

#include <filesystem>

#include "platform/fs/lock_file.h"
#include "platform/result.h"

namespace platform::web {

// How many engines of one cache path may run at once (each a Chromium of a few hundred
// MB); a start beyond that fails.
inline constexpr int kEngineProfilesMax = 8;

class EngineProfile {
 public:
  // Makes and locks the first free folder of `cache_path`.
  static Result<EngineProfile> claim(const std::filesystem::path& cache_path);
  // The folder the `index`-th start of a cache path uses (0: the cache path itself).
  static std::filesystem::path folder_of(const std::filesystem::path& cache_path, int index);

  EngineProfile() = default;
  EngineProfile(EngineProfile&&) noexcept = default;
  EngineProfile& operator=(EngineProfile&&) noexcept = default;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  EngineProfile(std::filesystem::path folder, fs::LockFile lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  std::filesystem::path folder_;
  fs::LockFile lock_;
};

}  // namespace platform::web

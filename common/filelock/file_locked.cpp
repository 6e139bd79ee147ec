/*
 * Decides whether a file is in use by trying an open that shares nothing, and keeps no state
 * between calls.
 */
#include "common/filelock/file_locked.h"

#include <system_error>

#include "platform/fs/file.h"

bool IsFileLocked(const std::filesystem::path& path) {
  std::error_code error;
  // With an error code the lookup does not throw; a lookup that fails counts as nothing there.
  if (!std::filesystem::exists(path, error))
    return false;
  auto probe = platform::fs::open_file(path, platform::fs::GENERIC_READ, 0,
                                       platform::fs::Disposition::kOpenExisting);
  return !probe.ok();
}

/*
 * Takes an exclusive flock on a file or folder and hands it out as a LockFile that owns the
 * descriptor. Both acquire functions open their target, then pass the descriptor to lock, which
 * blocks or polls; on failure the descriptor closes as it goes out of scope.
 */
#include "platform/fs/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "platform/fs/win_error.h"

namespace platform::fs {

Result<LockFile> LockFile::acquire(const std::filesystem::path& path,
                                   std::chrono::milliseconds wait, mode_t create_mode) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, create_mode));
  if (!fd.valid())
    return error_from_errno(errno, path);
  return lock(std::move(fd), path, wait);
}

Result<LockFile> LockFile::acquire_folder(const std::filesystem::path& folder,
                                          std::chrono::milliseconds wait) {
  // An empty path, such as the parent of a bare file name, means the current folder.
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  UniqueFd fd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR)
      return windows_error(ERROR_PATH_NOT_FOUND);
    return error_from_errno(errno, where);
  }
  return lock(std::move(fd), where, wait);
}

Result<LockFile> LockFile::lock(UniqueFd fd, const std::filesystem::path& path,
                                std::chrono::milliseconds wait) {
  // Handled before the deadline is computed, since adding milliseconds::max() to the current time
  // would overflow.
  if (wait == kWaitForever) {
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR)
        return error_from_errno(errno, path);
    }
    return LockFile(std::move(fd));
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return error_from_errno(errno, path);
    // Checked only after a failed try, so kNoWait still gets one attempt.
    if (std::chrono::steady_clock::now() >= deadline)
      return windows_error(ERROR_SHARING_VIOLATION);
    std::this_thread::sleep_for(kLockRetryUs);
  }
  return LockFile(std::move(fd));
}

}  // namespace platform::fs

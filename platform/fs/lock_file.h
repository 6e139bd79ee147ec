// An exclusive lock between processes (and threads) on a lock file or a folder.
//
// The lock is an flock on an open description of the file: the kernel drops it when the
// holder's descriptor closes, also when the holder dies, so a crashed writer never leaves
// a stale lock. Two LockFiles on one file exclude each other also within one process.
// Move-only; released when the holder goes.
// Thread: any; one holder is used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>

#include "platform/fs/unique_fd.h"
#include "platform/result.h"

namespace platform::fs {

// How long acquire waits for another holder: kWaitForever blocks until the lock is free,
// kNoWait fails at once; anything between polls every kLockRetryUs.
inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();
inline constexpr std::chrono::milliseconds kNoWait{0};
// The pause between two tries of a bounded wait.
inline constexpr std::chrono::microseconds kLockRetryUs{200};

class LockFile {
 public:
  // Locks `path`, making the file (`create_mode` before the umask) when missing.
  // ERROR_SHARING_VIOLATION when another holder keeps it past `wait`; the file
  // layer's codes when it cannot be opened.
  static Result<LockFile> acquire(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                  mode_t create_mode = 0644);
  // Locks an existing folder (nothing is made beside the files it guards).
  // ERROR_PATH_NOT_FOUND when it does not exist.
  static Result<LockFile> acquire_folder(const std::filesystem::path& folder,
                                         std::chrono::milliseconds wait);

  LockFile() = default;
  LockFile(LockFile&&) noexcept = default;
  LockFile& operator=(LockFile&&) noexcept = default;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile() = default;  // closing the descriptor releases the lock

  bool held() const { return fd_.valid(); }
  // The lock file's descriptor, for a holder that keeps its data in the locked file.
  int fd() const { return fd_.get(); }
  void release() { fd_.reset(); }

 private:
  explicit LockFile(UniqueFd fd) : fd_(std::move(fd)) {}
  static Result<LockFile> lock(UniqueFd fd, const std::filesystem::path& path,
                               std::chrono::milliseconds wait);

  UniqueFd fd_;
};

}  // namespace platform::fs

#include "platform/profile/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "platform/profile/profile.h"

namespace platform::profile::detail {
namespace {

using platform::fs::UniqueFd;

// Permission bits of a file created by a write, before the umask (as open(2) applies it).
constexpr mode_t kNewFileMode = 0666;
// Attempts at a free temporary name before giving up (names hold the pid and a counter,
// so only leftovers of a crashed writer with a reused pid can collide).
constexpr int kTempNameAttempts = 100;
// Bytes read at a time.
constexpr size_t kReadChunkBytes = 64 * 1024;

Error error_from_errno(int error_number, std::string_view what, const std::filesystem::path& path) {
  return Error{ErrorDomain::kWindows, windows_error_of(error_number),
               std::string(what) + " " + path.string() + ": " + std::strerror(error_number)};
}

std::filesystem::path temp_path_for(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + file.filename().string() + "." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1)) + ".tmp";
  return file.parent_path() / name;
}

bool write_all(int fd, std::string_view bytes, int& error_number) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      error_number = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int windows_error_of(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    default:
      return kErrorGenFailure;
  }
}

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  UniqueFd fd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid())
    return error_from_errno(errno, "cannot open the folder", where);
  const auto deadline = std::chrono::steady_clock::now() + kFolderLockWaitMs;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return error_from_errno(errno, "cannot lock the folder", where);
    if (std::chrono::steady_clock::now() >= deadline) {
      return Error{kErrorSharingViolation,
                   "another writer keeps the INI files locked in " + where.string()};
    }
    std::this_thread::sleep_for(kFolderLockRetryUs);
  }
  return FolderLock(fd.release());
}

FolderLock::~FolderLock() {
  if (fd_ >= 0)
    ::close(fd_);  // closing the only descriptor of the description drops the flock
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Result<std::optional<std::string>> read_file(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR)
      return std::optional<std::string>();
    return error_from_errno(errno, "cannot open", file);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return error_from_errno(errno, "cannot read", file);
  if (!S_ISREG(info.st_mode))
    return Error{kErrorAccessDenied, file.string() + " is not a file"};
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char chunk[kReadChunkBytes];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return error_from_errno(errno, "cannot read", file);
    }
    if (n == 0)
      break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  return std::optional<std::string>(std::move(bytes));
}

Result<void> replace_file(const std::filesystem::path& file, std::string_view bytes) {
  struct stat old_info {};
  const bool replacing = ::stat(file.c_str(), &old_info) == 0;

  std::filesystem::path temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < kTempNameAttempts && !fd.valid(); ++attempt) {
    temp = temp_path_for(file);
    fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!fd.valid() && errno != EEXIST)
      return error_from_errno(errno, "cannot create a temporary file beside", file);
  }
  if (!fd.valid())
    return Error{kErrorGenFailure, "no free temporary name beside " + file.string()};

  auto fail = [&](int error_number, std::string_view what) -> Result<void> {
    fd.reset();
    ::unlink(temp.c_str());
    return error_from_errno(error_number, what, file);
  };

  if (replacing) {
    if (::fchmod(fd.get(), old_info.st_mode & 07777) != 0)
      return fail(errno, "cannot set the permissions of the new");
    // Only root can give a file away; anyone else keeps the file as their own.
    if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid())
      (void)::fchown(fd.get(), old_info.st_uid, old_info.st_gid);
  }
  int error_number = 0;
  if (!write_all(fd.get(), bytes, error_number))
    return fail(error_number, "cannot write");
  if (int close_error = fd.close_checked(); close_error != 0)
    return fail(close_error, "cannot write");
  if (::rename(temp.c_str(), file.c_str()) != 0)
    return fail(errno, "cannot replace");
  return Success{};
}

}  // namespace platform::profile::detail

#include "platform/profile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/fd_io.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/win_error.h"
#include "platform/profile/profile.h"

namespace platform::profile::detail {
namespace {

namespace fs = platform::fs;
using platform::fs::UniqueFd;

Error error_from_errno(int error_number, std::string_view what, const std::filesystem::path& path) {
  return Error{ErrorDomain::kWindows, windows_error_of(error_number),
               std::string(what) + " " + path.string() + ": " + std::strerror(error_number)};
}

// The profile's code for a failure of the file layer: the profile functions give only
// the few codes that profile.h lists.
ProfileError profile_code_of(int fs_code) {
  switch (fs_code) {
    case fs::ERROR_FILE_NOT_FOUND:
    case fs::ERROR_PATH_NOT_FOUND:
      return kErrorPathNotFound;
    case fs::ERROR_ACCESS_DENIED:
    case fs::ERROR_WRITE_PROTECT:
      return kErrorAccessDenied;
    case fs::ERROR_DISK_FULL:
    case fs::ERROR_HANDLE_DISK_FULL:
      return kErrorDiskFull;
    default:
      return kErrorGenFailure;
  }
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

Result<fs::LockFile> lock_folder(const std::filesystem::path& folder) {
  Result<fs::LockFile> lock = fs::LockFile::acquire_folder(folder, kFolderLockWaitMs);
  if (lock.ok())
    return lock;
  const std::string where = folder.empty() ? std::string(".") : folder.string();
  if (lock.error().code == fs::ERROR_SHARING_VIOLATION)
    return Error{kErrorSharingViolation, "another writer keeps the INI files locked in " + where};
  return Error{profile_code_of(lock.error().code),
               "cannot lock the folder " + where + ": " + lock.error().message};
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
  if (int err = fs::read_to_end(fd.get(), bytes); err != 0)
    return error_from_errno(err, "cannot read", file);
  return std::optional<std::string>(std::move(bytes));
}

Result<void> replace_file(const std::filesystem::path& file, std::string_view bytes) {
  // Settings are synced before the rename (pending_file.h); a replaced file keeps its
  // permission bits and, where allowed, its owner.
  Result<void> written = fs::rewrite_file(file, bytes);
  if (written.ok())
    return written;
  return Error{profile_code_of(written.error().code),
               "cannot write " + file.string() + ": " + written.error().message};
}

}  // namespace platform::profile::detail

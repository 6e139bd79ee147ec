/*
 * Deletes single files and empty folders with Windows error codes. delete_file applies the checks
 * unlink() does not make, the read-only bit and the sharing claim, before removing the name;
 * remove_folder lets rmdir() decide and then translates its errno.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/win_error.h"

namespace platform::fs {

Result<void> delete_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  if (S_ISDIR(st.st_mode))
    return windows_error(ERROR_ACCESS_DENIED);
  // Held while unlinking: no open that refuses delete sharing can start meanwhile.
  File claim;
  // A link is removed without a claim, since its target is not affected.
  if (S_ISREG(st.st_mode)) {
    // unlink() asks for write permission on the folder, not on the file, so the bit is tested
    // here.
    if ((st.st_mode & S_IWUSR) == 0)
      return windows_error(ERROR_ACCESS_DENIED);
    Result<File> opened = open_file(path, DELETE, kShareAll, Disposition::kOpenExisting);
    if (!opened.ok())
      return opened.error();
    claim = std::move(opened).value();
  }
  if (::unlink(path.c_str()) != 0)
    return error_from_errno(errno, path);
  return Success{};
}

Result<void> remove_folder(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) == 0)
    return Success{};
  int err = errno;
  // POSIX lets a system report a non-empty folder with either value.
  if (err == ENOTEMPTY || err == EEXIST)
    return windows_error(ERROR_DIR_NOT_EMPTY);
  if (err == ENOTDIR) {
    struct stat st {};
    // ENOTDIR can also mean that a parent is a file; stat() then fails as well, so success means
    // the path itself is no folder.
    if (::stat(path.c_str(), &st) == 0)
      return windows_error(ERROR_DIRECTORY);
  }
  return error_from_errno(err, path);
}

}  // namespace platform::fs

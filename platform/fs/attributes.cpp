#include "platform/fs/attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fs/win_error.h"

namespace platform::fs {

Result<std::uint32_t> get_file_attributes(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if ((st.st_mode & S_IWUSR) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

Result<void> set_file_attributes(const std::filesystem::path& path, std::uint32_t attributes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  // The attribute belongs to the link itself, as on Windows, and a link's mode cannot be
  // set here: changing it would change whatever file the link leads to.
  if (S_ISLNK(st.st_mode))
    return windows_error(ERROR_ACCESS_DENIED);
  bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (S_ISDIR(st.st_mode)) {
    if (read_only)
      return windows_error(ERROR_INVALID_PARAMETER);
    return Success{};
  }
  mode_t mode = st.st_mode & 07777;
  // Read-only for everybody, as on Windows; writable again for the owner.
  mode = read_only ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR);
  // Not through a link that took the file's place meanwhile either.
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == EOPNOTSUPP ? windows_error(ERROR_ACCESS_DENIED) : error_from_errno(errno, path);
  return Success{};
}

bool is_read_only(const std::filesystem::path& path) {
  Result<std::uint32_t> attributes = get_file_attributes(path);
  return attributes.ok() && (attributes.value() & FILE_ATTRIBUTE_READONLY) != 0;
}

Result<void> set_read_only(const std::filesystem::path& path, bool read_only) {
  return set_file_attributes(path, read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace platform::fs

// Copying file data, file metadata and whole trees; the building blocks of copy and
// of a move across file systems.
// Internal to platform/fs. Thread: any.
#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "platform/result.h"

namespace platform::fs::detail {

// Copies everything from `in_fd` (from its start) to `out_fd`.
Result<void> copy_contents(int in_fd, int out_fd);

// Gives `out_fd` the permission bits (and so the read-only attribute) and the
// last-write time of `source`.
Result<void> copy_metadata(const struct stat& source, int out_fd);

// Copies the file, folder or symbolic link `from` to `to`, which must not exist, keeping
// modes and last-write times; a folder is copied with everything inside.
Result<void> copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// Fails with ERROR_SHARING_VIOLATION when a regular file at or below `path` is open,
// anywhere, without FILE_SHARE_DELETE (so deleting or moving it would fail on Windows).
Result<void> check_tree_deletable(const std::filesystem::path& path);

}  // namespace platform::fs::detail

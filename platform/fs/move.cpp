#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/fs/copy_data.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"
#include "platform/fs/windows_name.h"

namespace platform::fs {
namespace {

// Across file systems: copy under a temporary name beside the target, give it the final
// name without replacing anything, then remove the source.
Result<void> move_by_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::path temp = detail::temp_name_beside(to);
  Result<void> copied = detail::copy_tree(from, temp);
  Result<void> placed = copied.ok() ? detail::rename_no_replace(temp, to) : copied;
  if (!placed.ok()) {
    std::error_code ec;
    // A clash on the temporary name leaves someone else's entry alone.
    if (copied.ok() || copied.error().code != ERROR_FILE_EXISTS)
      std::filesystem::remove_all(temp, ec);
    return placed;
  }
  detail::sync_parent_folder(to);
  std::error_code ec;
  std::filesystem::remove_all(from, ec);
  // The data is safe at the target; a source that would not go is still reported.
  if (ec)
    return error_from_errno(ec.value(), from);
  return Success{};
}

}  // namespace

Result<void> move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0)
    return error_from_errno(errno, from);
  struct stat target_stat {};
  if (::lstat(to.c_str(), &target_stat) == 0)
    return windows_error(ERROR_ALREADY_EXISTS);
  if (!has_valid_windows_name(to))
    return windows_error(ERROR_INVALID_NAME);

  // A file is claimed with DELETE access for the whole move; the files of a folder are
  // checked one by one (Windows, too, refuses to move a folder with a file held open).
  File claim;
  if (S_ISREG(st.st_mode)) {
    Result<File> opened = open_file(from, DELETE, kShareAll, Disposition::kOpenExisting);
    if (!opened.ok())
      return opened.error();
    claim = std::move(opened).value();
  } else if (S_ISDIR(st.st_mode)) {
    Result<void> free = detail::check_tree_deletable(from);
    if (!free.ok())
      return free;
  }

  Result<void> renamed = detail::rename_no_replace(from, to);
  if (renamed.ok() || renamed.error().code != ERROR_NOT_SAME_DEVICE)
    return renamed;
  return move_by_copy(from, to);
}

}  // namespace platform::fs

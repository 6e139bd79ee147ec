/*
 * Copies one file by filling a pending file beside the target and committing it at the end, so the
 * target's name is not touched while data is still being copied. The source stays open for the
 * whole copy, and an existing target is claimed before the pending file is made. Contents come
 * first, then metadata, then the commit.
 */
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/fs/copy_data.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"
#include "platform/fs/windows_name.h"

namespace platform::fs {

Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       bool fail_if_exists) {
  Result<File> source =
      open_file(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, Disposition::kOpenExisting);
  if (!source.ok())
    return source.error();
  struct stat source_stat {};
  if (::fstat(source.value().native_handle(), &source_stat) != 0) {
    return error_from_errno(errno, from);
  }

  // The existing target is claimed as CopyFile opens it (write access, no sharing) and
  // held until the copy has replaced it.
  File target;
  struct stat target_stat {};
  if (::stat(to.c_str(), &target_stat) == 0) {
    if (fail_if_exists)
      return windows_error(ERROR_FILE_EXISTS);
    if (S_ISDIR(target_stat.st_mode))
      return windows_error(ERROR_ACCESS_DENIED);
    // A read-only target fails here, since open_file refuses write access when the owner's write
    // bit is cleared.
    Result<File> claimed = open_file(to, GENERIC_WRITE, 0, Disposition::kOpenExisting);
    if (!claimed.ok())
      return claimed.error();
    target = std::move(claimed).value();
  } else if (!has_valid_windows_name(to)) {
    // Reached only when stat() found no target; an existing one skips this name check.
    return windows_error(ERROR_INVALID_NAME);
  }

  // The copy brings the source's permission bits, not the replaced target's.
  PendingFileOptions options;
  options.keep_target_mode = false;
  Result<PendingFile> pending = PendingFile::create_beside(to, options);
  if (!pending.ok())
    return pending.error();
  Result<void> copied = detail::copy_contents(source.value().native_handle(), pending.value().fd());
  if (!copied.ok())
    return copied;
  // After the contents, because writing would overwrite the last-write time set here.
  copied = detail::copy_metadata(source_stat, pending.value().fd());
  if (!copied.ok())
    return copied;
  // The flag is passed on because a target may have appeared since the stat() above.
  return pending.value().commit(/*replace=*/!fail_if_exists);
}

}  // namespace platform::fs

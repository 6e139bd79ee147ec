/*
 * Wraps the file layer's lock, open, read and replace for the INI functions and narrows their
 * failures to a few Windows codes. A rewrite in profile.cpp calls them in the order they stand
 * here. It holds the lock from before the read until the new file is in place, or a second writer
 * could start from the old bytes and drop the first one's keys. Nothing is kept between calls: the
 * lock and the open file belong to the caller.
 */
#include "platform/profile/atomic_file.h"

#include <cerrno>

#include "platform/fs/fd_io.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"

namespace platform::profile::detail {
namespace {

namespace fs = platform::fs;

// The code of a failure of the file layer among the few that profile.h lists.
fs::WindowsError profile_code_of(int fs_code) {
  // Related codes fold into one (ERROR_HANDLE_DISK_FULL comes out as ERROR_DISK_FULL); a code
  // without a case becomes ERROR_GEN_FAILURE.
  switch (fs_code) {
    case fs::ERROR_FILE_NOT_FOUND:
    case fs::ERROR_PATH_NOT_FOUND:
      return fs::ERROR_PATH_NOT_FOUND;
    case fs::ERROR_ACCESS_DENIED:
    case fs::ERROR_WRITE_PROTECT:
      return fs::ERROR_ACCESS_DENIED;
    case fs::ERROR_SHARING_VIOLATION:
      return fs::ERROR_SHARING_VIOLATION;
    case fs::ERROR_DISK_FULL:
    case fs::ERROR_HANDLE_DISK_FULL:
      return fs::ERROR_DISK_FULL;
    default:
      return fs::ERROR_GEN_FAILURE;
  }
}

}  // namespace

Result<fs::LockFile> lock_folder(const std::filesystem::path& folder) {
  Result<fs::LockFile> lock = fs::LockFile::acquire_folder(folder, kFolderLockWaitMs);
  if (lock.ok())
    return lock;
  // A bare name such as "a.ini" has an empty parent_path(), so the message shows "." for it.
  const std::string where = folder.empty() ? std::string(".") : folder.string();
  if (lock.error().code == fs::ERROR_SHARING_VIOLATION)
    return Error{fs::ERROR_SHARING_VIOLATION, "文件夹[" + where + "]中的INI文件正被其他程序写入。"};
  return Error{profile_code_of(lock.error().code),
               "无法锁定文件夹[" + where + "]：" + lock.error().message};
}

Result<std::optional<fs::File>> open_existing(const std::filesystem::path& file,
                                              std::uint32_t access) {
  Result<fs::File> opened =
      fs::open_file(file, access, kProfileShare, fs::Disposition::kOpenExisting);
  if (opened.ok())
    return std::optional<fs::File>(std::move(opened).value());
  const int code = opened.error().code;
  // A missing file or folder is an ok result that holds nothing; rewrite() then starts from an
  // empty document.
  if (code == fs::ERROR_FILE_NOT_FOUND || code == fs::ERROR_PATH_NOT_FOUND)
    return std::optional<fs::File>();
  return Error{profile_code_of(code),
               "无法打开文件[" + file.string() + "]：" + opened.error().message};
}

Result<std::string> read_all(fs::File& file) {
  std::string bytes;
  // The size only saves reallocations: when it cannot be had, the read goes on and reports its own
  // failure.
  if (Result<std::uint64_t> size = file.size(); size.ok())
    bytes.reserve(static_cast<std::size_t>(size.value()));
  if (int err = fs::read_to_end(file.native_handle(), bytes); err != 0)
    return Error{profile_code_of(fs::windows_code_from_errno(err)),
                 "无法读取INI文件：" + fs::error_from_errno(err, {}).message};
  return bytes;
}

Result<void> replace_file(const std::filesystem::path& file, std::string_view bytes) {
  // Settings are synced before the rename (pending_file.h); a replaced file keeps its
  // permission bits and, where allowed, its owner.
  Result<void> written = fs::rewrite_file(file, bytes);
  if (written.ok())
    return written;
  return Error{profile_code_of(written.error().code),
               "无法写入文件[" + file.string() + "]：" + written.error().message};
}

}  // namespace platform::profile::detail

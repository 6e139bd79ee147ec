/*
 * Moves and deletes local files through direct Linux system calls and reports failures as Windows
 * error codes with matching Chinese texts. A move tries the cheapest way first: a no-replace
 * rename, then a hard link, then a copy into a new file followed by removal of the source. At each
 * stage an existing target is refused, not overwritten. A failing call's errno is saved before any
 * cleanup call can change it, then mapped to a code, and the code selects the text.
 */
#include "client/transfer/local_files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace nsFTP::nsLocal {
namespace {

// Copying across file systems moves this many bytes per read.
constexpr size_t kCopyBlockBytes = 1 << 16;

// The text is chosen from the mapped code, not from errno, so code and message agree.
platform::Error ErrorFromErrno(int e) {
  int code = WindowsErrorFromErrno(e);
  return platform::Error{code, SystemMessageText(code)};
}

// Copies `from` into a new `to` (which must not exist), keeping its permission bits.
bool CopyIntoNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = errno;
    return false;
  }
  struct stat st {};
  ::fstat(in, &st);
  // O_EXCL makes the creation itself refuse an existing target, even one that appeared after the
  // caller's check. The mask drops the file type bits: 0100644 becomes 0644.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    error = errno;
    ::close(in);
    return false;
  }
  std::vector<char> block(kCopyBlockBytes);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write may take only part of the block. If 40000 of 65536 bytes go out, the next pass
    // writes the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < n && ok;) {
      ssize_t w = ::write(out, block.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
    if (!ok)
      break;
  }
  if (!ok)
    error = errno;
  // Closing can report a write error that was held back until now, so it decides success too. An
  // earlier error is kept in preference to this one.
  if (::close(out) < 0 && ok) {
    ok = false;
    error = errno;
  }
  ::close(in);
  // Only a file created here is removed; a refused creation has already returned above, leaving
  // the existing target alone.
  if (!ok)
    ::unlink(to.c_str());
  return ok;
}

}  // namespace

int WindowsErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EROFS:
      return kErrorWriteProtect;
    case EBUSY:
    case ETXTBSY:
      return kErrorSharingViolation;
    // EEXIST maps to 183, not to kErrorFileExists (80), which no errno gives here.
    case EEXIST:
      return kErrorAlreadyExists;
    case EINVAL:
      return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EILSEQ:
      return kErrorInvalidName;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    default:
      return kErrorAccessDenied;
  }
}

std::string SystemMessageText(int windowsError) {
  switch (windowsError) {
    case kErrorFileNotFound:
      return "系统找不到指定的文件。";
    case kErrorPathNotFound:
      return "系统找不到指定的路径。";
    case kErrorTooManyOpenFiles:
      return "系统无法打开文件。";
    case kErrorAccessDenied:
      return "拒绝访问。";
    case kErrorWriteProtect:
      return "介质受写入保护。";
    case kErrorSharingViolation:
      return "另一个程序正在使用此文件，进程无法访问。";
    case kErrorFileExists:
      return "文件存在。";
    case kErrorInvalidParameter:
      return "参数错误。";
    case kErrorDiskFull:
      return "磁盘空间不足。";
    case kErrorInvalidName:
      return "文件名、目录名或卷标语法不正确。";
    case kErrorAlreadyExists:
      return "当文件已存在时，无法创建该文件。";
    case kErrorFilenameTooLong:
      return "文件名或扩展名太长。";
    default:
      return "拒绝访问。";
  }
}

platform::Result<void> MoveFileNoReplace(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return platform::Success{};
  int e = errno;
  if (e == EINVAL || e == ENOSYS) {
    // A file system without the no-replace rename: a hard link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return platform::Success{};
    }
    e = errno;
  }
  // EXDEV means two file systems, and EPERM is also what link gives where hard links are
  // unsupported; only these two go on to the copy.
  if (e != EXDEV && e != EPERM)
    return ErrorFromErrno(e);
  struct stat st {};
  // lstat does not follow links, so even a dangling symbolic link counts as an existing target.
  if (::lstat(to.c_str(), &st) == 0)
    return ErrorFromErrno(EEXIST);
  int copyError = 0;
  if (!CopyIntoNewFile(from, to, copyError))
    return ErrorFromErrno(copyError);
  // The source goes only after the copy is complete. If it cannot be removed, the copy is deleted,
  // so the file stays under its old name alone.
  if (::unlink(from.c_str()) < 0) {
    int unlinkError = errno;
    ::unlink(to.c_str());
    return ErrorFromErrno(unlinkError);
  }
  return platform::Success{};
}

platform::Result<void> DeleteFileIfPresent(const std::filesystem::path& path) {
  // errno is read only when unlink has failed, as a successful call does not reset it.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT)
    return platform::Success{};
  return ErrorFromErrno(errno);
}

}  // namespace nsFTP::nsLocal

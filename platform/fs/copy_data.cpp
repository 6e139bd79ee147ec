/*
 * Copies data, metadata and whole trees with plain system calls. copy_tree looks at the kind of
 * the path and hands it to a helper for files, links or folders; the folder helper calls copy_tree
 * again for each child. Files go through copy_contents, which prefers the kernel's own copy and
 * falls back to a read/write loop, and then copy_metadata. check_tree_deletable stands apart: it
 * only probes for sharing conflicts before a delete or move.
 */
#include "platform/fs/copy_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fs/fd_io.h"
#include "platform/fs/file.h"
#include "platform/fs/regular_file.h"
#include "platform/fs/win_error.h"

namespace platform::fs::detail {
namespace {

// Block of the plain read/write copy, used where copy_file_range cannot work.
constexpr std::size_t kCopyBufferBytes = 256 * 1024;
// Longest target a symbolic link may name.
constexpr std::size_t kLinkTargetMaxBytes = 4096;

// Works at the descriptors' own offsets, which copy_file_range advances too, so a copy that was
// partly done goes on without a gap or a repeat.
Result<void> copy_by_blocks(int in_fd, int out_fd) {
  std::vector<char> buffer(kCopyBufferBytes);
  for (;;) {
    ssize_t n = ::read(in_fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return error_from_errno(errno, {});
    }
    if (n == 0)
      return Success{};
    if (int err = write_all(out_fd, {buffer.data(), static_cast<std::size_t>(n)}); err != 0)
      return error_from_errno(err, {});
  }
}

Result<void> copy_regular(const std::filesystem::path& from, const std::filesystem::path& to,
                          const struct stat& st) {
  // The source may have been swapped for a FIFO since it was looked at.
  int in_fd = open_regular_file(from, O_RDONLY);
  if (in_fd < 0)
    return error_from_errno(errno, from);
  // O_EXCL refuses a name that already exists, even a link; 0600 keeps the copy private until
  // copy_metadata gives it the source's mode.
  int out_fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out_fd < 0) {
    // Saved first, since close() may change errno.
    int err = errno;
    ::close(in_fd);
    return error_from_errno(err, to);
  }
  Result<void> copied = copy_contents(in_fd, out_fd);
  if (copied.ok())
    copied = copy_metadata(st, out_fd);
  // Synced before the source goes: a move must not lose the file in a crash.
  if (copied.ok() && ::fsync(out_fd) != 0)
    copied = error_from_errno(errno, to);
  ::close(in_fd);
  // close() can still report a failed write; it counts only when no earlier error is held.
  if (::close(out_fd) != 0 && copied.ok())
    copied = error_from_errno(errno, to);
  return copied;
}

Result<void> copy_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  // readlink() adds no terminator and returns the length, so the string is cut to it: a 12-byte
  // target shrinks it from 4096 to 12.
  std::string target(kLinkTargetMaxBytes, '\0');
  ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
  if (n < 0)
    return error_from_errno(errno, from);
  target.resize(static_cast<std::size_t>(n));
  // The target's text is copied unchanged, so a relative one is resolved from the folder of `to`.
  if (::symlink(target.c_str(), to.c_str()) != 0)
    return error_from_errno(errno, to);
  return Success{};
}

Result<void> copy_folder(const std::filesystem::path& from, const std::filesystem::path& to,
                         const struct stat& st) {
  // 0700 rather than the source's mode, so that children can be created even when the source
  // folder has no write bit.
  if (::mkdir(to.c_str(), 0700) != 0)
    return error_from_errno(errno, to);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    // The first failure ends the copy; what was already made under `to` is left there.
    Result<void> copied = copy_tree(entry.path(), to / entry.path().filename());
    if (!copied.ok())
      return copied;
  }
  if (ec)
    return error_from_errno(ec.value(), from);
  // Mode and time last: copying the children touched both.
  int fd = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return error_from_errno(errno, to);
  Result<void> kept = copy_metadata(st, fd);
  ::close(fd);
  return kept;
}

}  // namespace

Result<void> copy_contents(int in_fd, int out_fd) {
  // Only the source is rewound; the data lands at the current offset of `out_fd`.
  if (::lseek(in_fd, 0, SEEK_SET) < 0)
    return error_from_errno(errno, {});
  for (;;) {
    // Null offsets make the call use and advance both file positions. One call moves at most 256
    // KiB and may move less: 600 KiB needs at least three calls, then one that returns 0 for the
    // end.
    ssize_t n = ::copy_file_range(in_fd, nullptr, out_fd, nullptr, kCopyBufferBytes, 0);
    if (n == 0)
      return Success{};
    if (n > 0)
      continue;
    if (errno == EINTR)
      continue;
    // Kernels and file systems that cannot do it: copy by hand from where both offsets
    // stand now.
    bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                       errno == EOPNOTSUPP || errno == EBADF;
    if (!unsupported)
      return error_from_errno(errno, {});
    return copy_by_blocks(in_fd, out_fd);
  }
}

Result<void> copy_metadata(const struct stat& source, int out_fd) {
  // The mask drops the file type and keeps permissions with the setuid, setgid and sticky bits:
  // 0100644 becomes 0644.
  if (::fchmod(out_fd, source.st_mode & 07777) != 0)
    return error_from_errno(errno, {});
  struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::futimens(out_fd, times) != 0)
    return error_from_errno(errno, {});
  return Success{};
}

Result<void> copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
  // lstat, so that a link is copied as a link and not as what it leads to.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0)
    return error_from_errno(errno, from);
  if (S_ISREG(st.st_mode))
    return copy_regular(from, to, st);
  if (S_ISLNK(st.st_mode))
    return copy_link(from, to);
  if (S_ISDIR(st.st_mode))
    return copy_folder(from, to, st);
  // FIFOs, sockets and devices have no contents to copy and are refused.
  return windows_error(ERROR_ACCESS_DENIED);
}

Result<void> check_tree_deletable(const std::filesystem::path& path) {
  std::error_code ec;
  // The claim ends when the lambda returns, so a success describes the moment of the check and
  // holds nothing open.
  auto claim = [](const std::filesystem::path& file) -> Result<void> {
    // Only a sharing conflict stops a delete; other open failures are not ours to judge.
    Result<File> opened = open_file(file, DELETE, kShareAll, Disposition::kOpenExisting);
    if (!opened.ok() && opened.error().code == ERROR_SHARING_VIOLATION)
      return opened.error();
    return Success{};
  };
  // The link itself is looked at: a link, like a missing path, is neither folder nor regular file
  // and gives success.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))
               ? claim(path)
               : Result<void>(Success{});
  }
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows links, so a link to a file needs the second test; deleting the link
    // leaves its target alone.
    if (!it->is_regular_file(ec) || it->is_symlink(ec))
      continue;
    Result<void> claimed = claim(it->path());
    if (!claimed.ok())
      return claimed;
  }
  return Success{};
}

}  // namespace platform::fs::detail

#include "platform/fs/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs/file.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"
#include "platform/fs/windows_name.h"

namespace platform::fs {
namespace {

// Block of a whole-file read.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return error_from_errno(errno, {});
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Success{};
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  Result<File> file =
      open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, Disposition::kOpenExisting);
  if (!file.ok())
    return file.error();
  std::string bytes;
  for (;;) {
    std::size_t used = bytes.size();
    bytes.resize(used + kReadBlockBytes);
    Result<std::size_t> n = file.value().read(bytes.data() + used, kReadBlockBytes);
    if (!n.ok())
      return n.error();
    bytes.resize(used + n.value());
    if (n.value() == 0)
      return bytes;
  }
}

Result<void> write_whole_file_atomically(const std::filesystem::path& path,
                                         std::string_view bytes) {
  // The existing target is claimed for writing, sharing everything, and held until it is
  // replaced: the write then conflicts only with opens that refuse write sharing.
  File target;
  struct stat target_stat {};
  bool exists = ::stat(path.c_str(), &target_stat) == 0;
  if (exists) {
    Result<File> claimed = open_file(path, GENERIC_WRITE, kShareAll, Disposition::kOpenExisting);
    if (!claimed.ok())
      return claimed.error();
    target = std::move(claimed).value();
  } else if (!has_valid_windows_name(path)) {
    return windows_error(ERROR_INVALID_NAME);
  }
  Result<detail::PendingFile> pending = detail::PendingFile::create_beside(path);
  if (!pending.ok())
    return pending.error();
  Result<void> written = write_all(pending.value().fd(), bytes);
  if (!written.ok())
    return written;
  if (exists && ::fchmod(pending.value().fd(), target_stat.st_mode & 07777) != 0) {
    return error_from_errno(errno, path);
  }
  return pending.value().commit(/*replace=*/true);
}

}  // namespace platform::fs

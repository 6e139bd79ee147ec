// Opening a file that comes from outside (a copy in the work folder, a hand-off or settings
// file, a download, a drawing) only when it is a regular file. A FIFO or a device under a
// file's name would hold the open, or every read after it, for good: the open never waits,
// and anything that is not a regular file is refused before a byte is read or written.
// Header-only, like unique_fd.h, so that every stand-in can use it without linking
// platform_fs. The answers are errno values: each caller turns them into its own codes.
// Thread: any.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/fd_io.h"
#include "platform/fs/unique_fd.h"

namespace platform::fs {

// open(2) of `path` with `flags` (O_CLOEXEC added) when it is a regular file: the
// descriptor, or -1 with errno set; EISDIR for a folder, EACCES for anything else that is
// no regular file.
[[nodiscard]] inline int open_regular_file(const std::filesystem::path& path, int flags,
                                           mode_t mode = 0666) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) {
    // A FIFO without a reader refuses a non-blocking write-open with ENXIO.
    if (errno == ENXIO)
      errno = EACCES;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!(flags & O_NONBLOCK))
    // No read or write of a regular file blocks: a flag that stays set changes nothing.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Up to `max_bytes` from the start of a regular file (read past the layer's share modes,
// as a look at a file's head); nullopt when it is missing, no regular file or unreadable.
inline std::optional<std::string> read_regular_file_start(const std::filesystem::path& path,
                                                          std::size_t max_bytes) {
  UniqueFd fd(open_regular_file(path, O_RDONLY));
  if (!fd.valid())
    return std::nullopt;
  std::string head(max_bytes, '\0');
  const ReadOutcome got = read_exact(fd.get(), head.data(), head.size());
  if (got.error != 0)
    return std::nullopt;
  head.resize(got.bytes);
  return head;
}

}  // namespace platform::fs

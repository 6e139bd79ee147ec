/*
 * Opens files with Windows access, sharing and disposition rules on top of POSIX descriptors.
 * open_file turns the disposition into open flags, checks the opened file, claims its share mode
 * and only then truncates; the File it returns owns the descriptor and remembers the access asked
 * for. The descriptor may allow more than that access, so read, write and resize check the
 * remembered bits themselves.
 */
#include "platform/fs/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs/fd_io.h"
#include "platform/fs/regular_file.h"
#include "platform/fs/share_lock.h"
#include "platform/fs/win_error.h"
#include "platform/fs/windows_name.h"

namespace platform::fs {
namespace {

unsigned share_classes_of_access(std::uint32_t access) {
  unsigned classes = 0;
  if (access & GENERIC_READ)
    classes |= detail::kShareClassRead;
  if (access & GENERIC_WRITE)
    classes |= detail::kShareClassWrite;
  if (access & DELETE)
    classes |= detail::kShareClassDelete;
  return classes;
}

unsigned share_classes_of_share(std::uint32_t share) {
  unsigned classes = 0;
  if (share & FILE_SHARE_READ)
    classes |= detail::kShareClassRead;
  if (share & FILE_SHARE_WRITE)
    classes |= detail::kShareClassWrite;
  if (share & FILE_SHARE_DELETE)
    classes |= detail::kShareClassDelete;
  return classes;
}

// The dispositions that may make a new file, for which open_file checks the name.
bool creates(Disposition disposition) {
  return disposition == Disposition::kCreateNew || disposition == Disposition::kCreateAlways ||
         disposition == Disposition::kOpenAlways;
}

// O_TRUNC is left out on purpose: it would empty the file before open_file has checked the
// read-only bit and claimed the share mode. GENERIC_WRITE with kOpenAlways gives O_RDWR | O_CREAT.
int open_flags(std::uint32_t access, Disposition disposition) {
  // Always readable: the share locks are read locks.
  bool writable = (access & GENERIC_WRITE) || disposition == Disposition::kCreateAlways;
  int flags = writable ? O_RDWR : O_RDONLY;
  switch (disposition) {
    case Disposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case Disposition::kCreateAlways:
    case Disposition::kOpenAlways:
      flags |= O_CREAT;
      break;
    case Disposition::kOpenExisting:
    case Disposition::kTruncateExisting:
      break;
  }
  return flags;
}

// Closes `fd` and gives `error`, keeping errno out of the way.
Error close_with(int fd, Error error) {
  ::close(fd);
  return error;
}

}  // namespace

File::~File() {
  close();
}

// The source is left with -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), access_(std::exchange(other.access_, 0)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor it is about to keep.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    access_ = std::exchange(other.access_, 0);
  }
  return *this;
}

// May be called again. With access_ at 0, a later read, write or resize is refused before it
// reaches a descriptor.
void File::close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  access_ = 0;
}

Result<std::size_t> File::read(void* buffer, std::size_t size) {
  // Needed because even a file opened for GENERIC_WRITE alone has a readable descriptor.
  if (!(access_ & GENERIC_READ))
    return windows_error(ERROR_ACCESS_DENIED);
  for (;;) {
    // One successful read is enough: fewer bytes than asked may arrive, and 0 means the end of the
    // file.
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EINTR)
      return error_from_errno(errno, {});
  }
}

Result<void> File::write(const void* data, std::size_t size) {
  // kCreateAlways opens the descriptor writable even when GENERIC_WRITE was not asked for; this
  // still refuses the write.
  if (!(access_ & GENERIC_WRITE))
    return windows_error(ERROR_ACCESS_DENIED);
  // On an error part of the data may already be written, and the file position has moved with it.
  if (int err = write_all(fd_, {static_cast<const char*>(data), size}); err != 0)
    return error_from_errno(err, {});
  return Success{};
}

Result<std::uint64_t> File::seek(std::int64_t offset, SeekFrom from) {
  int whence = from == SeekFrom::kBegin     ? SEEK_SET
               : from == SeekFrom::kCurrent ? SEEK_CUR
                                            : SEEK_END;
  // The offset is signed: -10 from the end of a 100-byte file gives 90. A result below zero fails.
  off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0)
    return error_from_errno(errno, {});
  return static_cast<std::uint64_t>(position);
}

Result<std::uint64_t> File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0)
    return error_from_errno(errno, {});
  return static_cast<std::uint64_t>(st.st_size);
}

Result<void> File::resize(std::uint64_t size) {
  if (!(access_ & GENERIC_WRITE))
    return windows_error(ERROR_ACCESS_DENIED);
  // Growing fills the new part with zeros; the file position stays where it was.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    return error_from_errno(errno, {});
  return Success{};
}

Result<void> File::sync() {
  if (::fsync(fd_) != 0)
    return error_from_errno(errno, {});
  return Success{};
}

Result<File> open_file(const std::filesystem::path& path, std::uint32_t access, std::uint32_t share,
                       Disposition disposition) {
  if (disposition == Disposition::kTruncateExisting && !(access & GENERIC_WRITE)) {
    return windows_error(ERROR_INVALID_PARAMETER);
  }
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  // Checked only when this call may create the file, so an existing one opens whatever its name.
  if (!exists && creates(disposition) && !has_valid_windows_name(path)) {
    return windows_error(ERROR_INVALID_NAME);
  }
  // A folder, a FIFO or a device is refused as Windows refuses a folder, and never waited on.
  int fd = open_regular_file(path, open_flags(access, disposition));
  if (fd < 0)
    return error_from_errno(errno, path);
  // Looked at again through the descriptor, as the path may lead to another file than at the first
  // stat().
  if (::fstat(fd, &st) != 0)
    return close_with(fd, error_from_errno(errno, path));
  // kCreateAlways counts as writing even without GENERIC_WRITE, because it empties an existing
  // file.
  bool writes = (access & GENERIC_WRITE) || disposition == Disposition::kCreateAlways;
  if (writes && (st.st_mode & S_IWUSR) == 0) {
    return close_with(fd, windows_error(ERROR_ACCESS_DENIED));
  }
  Result<void> claimed =
      detail::claim_share_mode(fd, share_classes_of_access(access), share_classes_of_share(share));
  if (!claimed.ok())
    return close_with(fd, claimed.error());
  // After the claim, so that a sharing conflict leaves the contents untouched. With kCreateAlways
  // a new or empty file has size 0 and needs no truncating.
  bool truncates = disposition == Disposition::kTruncateExisting ||
                   (disposition == Disposition::kCreateAlways && st.st_size > 0);
  if (truncates && ::ftruncate(fd, 0) != 0)
    return close_with(fd, error_from_errno(errno, path));
  // The File owns `fd` from here on; until this point each failure has to close it through
  // close_with.
  return File(fd, access);
}

}  // namespace platform::fs

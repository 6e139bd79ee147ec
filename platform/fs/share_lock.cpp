#include "platform/fs/share_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/fs/win_error.h"

namespace platform::fs::detail {
namespace {

// First of the lock bytes: far beyond any file this system writes, and below the
// largest offset a lock may reach.
constexpr off_t kLockBaseOffset = std::numeric_limits<off_t>::max() - 64;
// Byte of an access class: base + class index; byte of a refused sharing: + 3.
constexpr off_t kDenyOffset = 3;
constexpr unsigned kClasses[] = {kShareClassRead, kShareClassWrite, kShareClassDelete};

off_t class_index(unsigned share_class) {
  return share_class == kShareClassRead ? 0 : share_class == kShareClassWrite ? 1 : 2;
}

off_t access_byte(unsigned share_class) {
  return kLockBaseOffset + class_index(share_class);
}
off_t deny_byte(unsigned share_class) {
  return access_byte(share_class) + kDenyOffset;
}

int lock_byte(int fd, off_t offset, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// True when another open description holds a lock on the byte at `offset`.
bool held_by_other(int fd, off_t offset) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
    return false;
  return probe.l_type != F_UNLCK;
}

void release_all(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBaseOffset;
  lock.l_len = 2 * kDenyOffset;
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

Result<void> claim_share_mode(int fd, unsigned access, unsigned share) {
  for (unsigned share_class : kClasses) {
    int rc = 0;
    if (access & share_class)
      rc |= lock_byte(fd, access_byte(share_class), F_RDLCK);
    if (!(share & share_class))
      rc |= lock_byte(fd, deny_byte(share_class), F_RDLCK);
    if (rc != 0) {
      int err = errno;
      release_all(fd);
      // Nobody takes write locks on these bytes, so only a broken descriptor fails here.
      return Error{ERROR_GEN_FAILURE, std::string("share-mode lock: ") + std::strerror(err)};
    }
  }
  for (unsigned share_class : kClasses) {
    bool conflict = ((access & share_class) && held_by_other(fd, deny_byte(share_class))) ||
                    (!(share & share_class) && held_by_other(fd, access_byte(share_class)));
    if (conflict) {
      release_all(fd);
      return windows_error(ERROR_SHARING_VIOLATION);
    }
  }
  return Success{};
}

}  // namespace platform::fs::detail

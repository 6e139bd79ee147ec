// A move-only owner of a file descriptor, closed when the owner goes.
// Header-only, so that every stand-in can hold descriptors without linking platform_fs.
// Thread: any (one owner at a time).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::fs {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the held descriptor (errors ignored) and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }
  // Closes now; 0, or the errno of a failed close (it can report a late write error),
  // which also stays in errno.
  int close_checked() {
    if (fd_ < 0)
      return 0;
    return ::close(release()) == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform::fs

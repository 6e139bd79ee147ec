// A folder in which nothing can be created, renamed or removed, for any user: while a
// FrozenFolder lives, the folder carries the immutable flag (which stops root too, whom
// mode bits do not) or, where that flag cannot be set, the mode r-x. writes_refused() says
// whether a file really cannot be made there (root without the right to set the flag
// writes all the same: a test skips then). The folder is as before afterwards.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testkit {

class FrozenFolder {
 public:
  explicit FrozenFolder(std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0)
      mode_ = info.st_mode & 07777;
    immutable_ = SetImmutable(true);
    if (!immutable_)
      ::chmod(path_.c_str(), 0555);
  }
  ~FrozenFolder() {
    if (immutable_)
      SetImmutable(false);
    else
      ::chmod(path_.c_str(), mode_);
  }
  FrozenFolder(const FrozenFolder&) = delete;
  FrozenFolder& operator=(const FrozenFolder&) = delete;

  bool writes_refused() const {
    const std::string probe = path_ + "/.frozen-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
      return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }

 private:
  bool SetImmutable(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
      return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string path_;
  mode_t mode_ = 0755;
  bool immutable_ = false;
};

}  // namespace testkit

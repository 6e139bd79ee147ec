// For tests: a disk that is full once a file holds `bytes`. While it lives no file of the
// process grows past that size (RLIMIT_FSIZE), so that a write past it fails as on a full
// disk (EFBIG, ERROR_DISK_FULL) on a regular file, which the transfers take (they refuse
// devices such as /dev/full).
// Thread: the test's; nothing else of the process may write large files meanwhile.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace nsFTP::testing {

class FullDiskAfter {
 public:
  explicit FullDiskAfter(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal would end the process; the write's error is what the code under test sees.
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDiskAfter() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_handler_);
  }
  FullDiskAfter(const FullDiskAfter&) = delete;
  FullDiskAfter& operator=(const FullDiskAfter&) = delete;

 private:
  rlimit saved_{};
  sighandler_t saved_handler_ = SIG_DFL;
};

}  // namespace nsFTP::testing

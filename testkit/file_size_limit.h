// A disk that fills up, for any user: while a FileSizeLimit lives, no file of this process
// grows past `bytes` (RLIMIT_FSIZE; the write that would fails with EFBIG instead of the
// process getting SIGXFSZ). Files already larger stay as they are.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace testkit {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace testkit

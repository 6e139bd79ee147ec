#include "platform/fs/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::fs {

std::unique_ptr<BackgroundSync> BackgroundSync::start(int fd) {
  std::unique_ptr<BackgroundSync> sync(new BackgroundSync(fd));
  try {
    sync->thread_ = std::thread([raw = sync.get()] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;  // no thread to spare: the writer's own sync still makes the file safe
  }
  return sync;
}

BackgroundSync::~BackgroundSync() {
  (void)end(/*run_requested=*/false);
}

void BackgroundSync::request() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

int BackgroundSync::finish() {
  return end(/*run_requested=*/true);
}

int BackgroundSync::end(bool run_requested) {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    dropping_ = !run_requested;
  }
  wake_.notify_one();
  if (thread_.joinable())
    thread_.join();
  std::lock_guard lock(mutex_);
  return first_error_;
}

void BackgroundSync::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || ending_; });
    if (ending_ && (dropping_ || !requested_))
      return;
    requested_ = false;
    lock.unlock();
    const int err = ::fdatasync(fd_) == 0 ? 0 : errno;
    lock.lock();
    if (err != 0 && first_error_ == 0)
      first_error_ = err;
  }
}

}  // namespace platform::fs

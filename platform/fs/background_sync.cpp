/*
 * Runs fdatasync on a worker thread that sleeps on a condition variable until a request or the end
 * is flagged. The flags and the first error are shared under one mutex; finish() and the
 * destructor both go through end(), which differs only in whether a waiting request is still
 * served.
 */
#include "platform/fs/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::fs {

std::unique_ptr<BackgroundSync> BackgroundSync::start(int fd) {
  std::unique_ptr<BackgroundSync> sync(new BackgroundSync(fd));
  try {
    // The raw pointer stays valid because the destructor joins the thread before the members go.
    sync->thread_ = std::thread([raw = sync.get()] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;  // no thread to spare: the writer's own sync still makes the file safe
  }
  return sync;
}

BackgroundSync::~BackgroundSync() {
  (void)end(/*run_requested=*/false);  // only finish() reports: this writer gave up
}

void BackgroundSync::request() {
  {
    platform::MutexLock lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

int BackgroundSync::finish() {
  return end(/*run_requested=*/true);
}

int BackgroundSync::end(bool run_requested) {
  {
    platform::MutexLock lock(mutex_);
    ending_ = true;
    dropping_ = !run_requested;
  }
  wake_.notify_one();
  // False after an earlier end(), so the destructor may follow finish().
  if (thread_.joinable())
    thread_.join();
  platform::MutexLock lock(mutex_);
  return first_error_;
}

void BackgroundSync::run() {
  platform::MutexLock lock(mutex_);
  for (;;) {
    while (!requested_ && !ending_)
      lock.wait(wake_);
    // After request() and finish(), requested_ is still set here: the loop syncs once more and
    // returns on the next turn.
    if (ending_ && (dropping_ || !requested_))
      return;
    requested_ = false;
    // Unlocked during the sync so that request() never waits for the disk; one arriving meanwhile
    // sets requested_ again and is served next.
    lock.unlock();
    const int err = ::fdatasync(fd_) == 0 ? 0 : errno;
    lock.lock();
    if (err != 0 && first_error_ == 0)
      first_error_ = err;
  }
}

}  // namespace platform::fs

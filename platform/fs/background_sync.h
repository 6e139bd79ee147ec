// Syncs the data of a file that is still being written, on a thread of its own, so that
// the sync before a rename waits only for what came after the last one. On a disk whose
// cache is flushed by every sync (a virtual machine's, most of all) the flush of a large
// file otherwise comes all at the end and costs as long as writing it.
//
// A sync the writer asked for runs while the writer goes on; a newer request while one
// runs is folded into the next. The first error a sync reports is kept for `finish`: the
// kernel reports a write-back error to one sync only, so the final sync could miss it.
//
// Thread: the writer's thread calls every member; the sync runs on the object's own
// thread, which ends with `finish` or the destructor (the destructor waits only for a sync
// in progress: a writer that gives up needs none).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/mutex.h"

namespace platform::fs {

class BackgroundSync {
 public:
  // Starts the thread for `fd`, which must stay open until finish or destruction.
  // Null when no thread can be started (the caller then syncs at the end only).
  static std::unique_ptr<BackgroundSync> start(int fd);

  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync();

  // Asks for a sync of what is written so far; returns at once.
  void request();
  // Runs what was requested and not started yet, ends the thread and gives the first
  // errno a sync reported (0 for none).
  int finish();

 private:
  explicit BackgroundSync(int fd) : fd_(fd) {}
  void run();
  int end(bool run_requested);

  const int fd_;
  platform::Mutex mutex_;
  std::condition_variable wake_;
  bool requested_ ATELION_GUARDED_BY(mutex_) = false;
  bool ending_ ATELION_GUARDED_BY(mutex_) = false;
  bool dropping_ ATELION_GUARDED_BY(mutex_) = false;  // requests not started are dropped
  int first_error_ ATELION_GUARDED_BY(mutex_) = 0;
  std::thread thread_;
};

}  // namespace platform::fs

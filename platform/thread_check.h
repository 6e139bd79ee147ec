// Thread checks: an object that belongs to one thread remembers that thread, and its entry
// points check the caller against it.
//
// A call from the wrong thread is a programming error. In the checking builds
// (ATELION_THREAD_CHECKS, set by cmake/ProjectOptions.cmake for the sanitizer builds) the check
// names the place and aborts; in the plain build the checks compile to nothing.
//
//   class Queue {
//    public:
//     void push(int v) { ATELION_CHECK_THREAD(owner_); ... }
//    private:
//     platform::ThreadChecker owner_;  // the thread that made the queue
//   };
//
// Where the owner is known by other means (an engine's own thread), ATELION_CHECK_ON_THREAD takes
// the test: ATELION_CHECK_ON_THREAD(engine.on_ui_thread()).
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

// The thread an object belongs to: the one that made the checker, or, once detached, the next
// one that checks. Thread: any.
class ThreadChecker {
 public:
  ThreadChecker() : owner_(std::this_thread::get_id()) {}
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // Whether the caller is the owning thread. A detached checker takes the caller as its owner.
  bool on_owning_thread() const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = owner_.load(std::memory_order_relaxed);
    if (owner == std::thread::id() &&
        owner_.compare_exchange_strong(owner, self, std::memory_order_relaxed))
      return true;
    return owner == self;
  }
  // Forgets the owner, for an object made on one thread and handed to another.
  void detach() { owner_.store(std::thread::id(), std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::thread::id> owner_;
};

// Reports a failed thread check and ends the process.
[[noreturn]] inline void thread_check_failed(const char* check, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: wrong thread: %s\n", file, line, check);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform

#if defined(ATELION_THREAD_CHECKS)
#define ATELION_CHECK_THREAD(checker)    \
  ((checker).on_owning_thread() ? void() \
                                : ::platform::thread_check_failed(#checker, __FILE__, __LINE__))
#define ATELION_CHECK_ON_THREAD(condition) \
  ((condition) ? void() : ::platform::thread_check_failed(#condition, __FILE__, __LINE__))
#else
// Not evaluated, but the names stay used.
#define ATELION_CHECK_THREAD(checker) static_cast<void>(sizeof(&(checker)))
#define ATELION_CHECK_ON_THREAD(condition) static_cast<void>(sizeof(!(condition)))
#endif

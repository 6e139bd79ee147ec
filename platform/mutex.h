// Mutex and MutexLock: a std::mutex and its scoped lock with clang's thread-safety
// annotations, so that the clang build (-Wthread-safety, see cmake/ProjectOptions.cmake)
// proves that a member marked ATELION_GUARDED_BY(m) is only touched with m held and that a
// function marked ATELION_REQUIRES(m) is only called so. Other compilers see plain code.
//
//   class Queue {
//    public:
//     void push(int v) {
//       platform::MutexLock lock(mutex_);
//       items_.push_back(v);
//       changed_.notify_all();
//     }
//     int pop() {
//       platform::MutexLock lock(mutex_);
//       while (items_.empty())  // the condition is tested with the lock held, in a loop
//         lock.wait(changed_);
//       ...
//     }
//    private:
//     platform::Mutex mutex_;
//     std::condition_variable changed_;
//     std::vector<int> items_ ATELION_GUARDED_BY(mutex_);
//   };
//
// Thread: any (that is their job).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ATELION_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ATELION_THREAD_ANNOTATION(x)
#endif

#define ATELION_CAPABILITY(x) ATELION_THREAD_ANNOTATION(capability(x))
#define ATELION_SCOPED_CAPABILITY ATELION_THREAD_ANNOTATION(scoped_lockable)
#define ATELION_GUARDED_BY(x) ATELION_THREAD_ANNOTATION(guarded_by(x))
#define ATELION_PT_GUARDED_BY(x) ATELION_THREAD_ANNOTATION(pt_guarded_by(x))
#define ATELION_REQUIRES(...) ATELION_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ATELION_ACQUIRE(...) ATELION_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ATELION_RELEASE(...) ATELION_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ATELION_TRY_ACQUIRE(...) ATELION_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ATELION_EXCLUDES(...) ATELION_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ATELION_RETURN_CAPABILITY(x) ATELION_THREAD_ANNOTATION(lock_returned(x))
// For the rare function whose locking the analysis cannot follow; say why beside it.
#define ATELION_NO_THREAD_SAFETY_ANALYSIS ATELION_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace platform {

class ATELION_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ATELION_ACQUIRE() { mutex_.lock(); }
  void unlock() ATELION_RELEASE() { mutex_.unlock(); }
  bool try_lock() ATELION_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds the mutex from construction to destruction; may let it go for a while (unlock,
// lock) and waits on a condition variable with it released meanwhile.
class ATELION_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ATELION_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() ATELION_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() ATELION_RELEASE() { lock_.unlock(); }
  void lock() ATELION_ACQUIRE() { lock_.lock(); }

  // Released while waiting, held again on return; wakes may be spurious, so the caller
  // tests its condition in a loop.
  void wait(std::condition_variable& changed) { changed.wait(lock_); }
  // As wait; false when the deadline passed.
  bool wait_until(std::condition_variable& changed,
                  std::chrono::steady_clock::time_point deadline) {
    return changed.wait_until(lock_, deadline) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace platform

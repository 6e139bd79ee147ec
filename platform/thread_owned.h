// ThreadOwned<T>: a value that belongs to one thread, the one its owner's checker names. Every
// read and write checks the caller (thread_check.h): in the checking builds a call from another
// thread names the place and aborts; in the plain build the checks compile to nothing.
//
//   platform::ThreadChecker m_mainThread;
//   platform::ThreadOwned<std::string> m_strTitle{m_mainThread};
//   m_strTitle = "plan";                  // checked write
//   const std::string& title = m_strTitle; // checked read
//   m_strTitle->empty();                  // checked member access
//
// Thread: the owner's.
#pragma once

#include <ostream>
#include <utility>

#include "platform/thread_check.h"

namespace platform {

template <class T>
class ThreadOwned {
 public:
  // `owner` must outlive the value.
  explicit ThreadOwned(const ThreadChecker& owner, T value = T())
      : owner_(owner), value_(std::move(value)) {}
  ThreadOwned(const ThreadOwned&) = delete;
  ThreadOwned& operator=(const ThreadOwned&) = delete;

  template <class U>
  ThreadOwned& operator=(U&& value) {
    ATELION_CHECK_THREAD(owner_);
    value_ = std::forward<U>(value);
    return *this;
  }

  const T& get() const {
    ATELION_CHECK_THREAD(owner_);
    return value_;
  }
  T& get() {
    ATELION_CHECK_THREAD(owner_);
    return value_;
  }
  operator const T&() const { return get(); }
  const T* operator->() const { return &get(); }
  T* operator->() { return &get(); }
  T& operator*() { return get(); }
  const T& operator*() const { return get(); }

  template <class U>
  friend bool operator==(const ThreadOwned& owned, const U& other) {
    return owned.get() == other;
  }
  friend std::ostream& operator<<(std::ostream& out, const ThreadOwned& owned) {
    return out << owned.get();
  }

 private:
  const ThreadChecker& owner_;
  T value_;
};

}  // namespace platform

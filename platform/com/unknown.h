// The base of every interface (IUnknown), the holder of a counted reference, and the
// pieces an object of a module is made of: its reference count, the count of the module's
// live objects and locks, and the thread of its apartment.
//
// An object belongs to the apartment of the thread that made it: its methods answer
// RPC_E_WRONG_THREAD on any other thread (check_apartment). Reference counts may change
// on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/result.h"
#include "platform/win/process_identity.h"

namespace platform::com {

class Unknown {
 public:
  // {00000000-0000-0000-C000-000000000046}
  static constexpr Guid kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The object's interface `iid` with a reference added; E_NOINTERFACE when it has none.
  // The pointer is the interface type named by `iid`.
  virtual Result<void*> query_interface(const Guid& iid) = 0;
  virtual uint32_t add_ref() = 0;
  // The object deletes itself when the last reference goes.
  virtual uint32_t release() = 0;

 protected:
  virtual ~Unknown() = default;
};

// One counted reference to an interface T (a class with kIid). Move and copy as a
// reference would be; an empty holder holds nothing.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller owns (what query_interface and factories give).
  static ComPtr adopt(T* raw) {
    ComPtr held;
    held.raw_ = raw;
    return held;
  }
  // Adds a reference of its own.
  static ComPtr share(T* raw) {
    if (raw)
      raw->add_ref();
    return adopt(raw);
  }
  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_)
      raw_->add_ref();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* raw = std::exchange(raw_, nullptr))
      raw->release();
  }
  // Hands the reference to the caller, who releases it.
  T* detach() { return std::exchange(raw_, nullptr); }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  bool empty() const { return raw_ == nullptr; }

  // The object's interface U, or the object's answer (E_NOINTERFACE).
  template <class U>
  Result<ComPtr<U>> query() const {
    if (!raw_)
      return com_error(kEPointer, "no object to ask for an interface");
    Result<void*> found = raw_->query_interface(U::kIid);
    if (!found.ok())
      return found.error();
    return ComPtr<U>::adopt(static_cast<U*>(found.value()));
  }

 private:
  T* raw_ = nullptr;
};

// A module's live objects and server locks (DllCanUnloadNow answers S_OK at zero). Each
// module defines its one instance; the count lives in the module.
class ModuleUsage {
 public:
  void add() { count_.fetch_add(1, std::memory_order_relaxed); }
  void remove() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  bool in_use() const { return count_.load(std::memory_order_acquire) > 0; }
  int count() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<int> count_{0};
};

// What every object of a module holds: its count, its share in the module's usage, and
// its apartment's thread.
class ObjectCore {
 public:
  explicit ObjectCore(ModuleUsage& usage)
      : usage_(usage), apartment_thread_(win::current_thread_id()) {
    usage_.add();
  }
  ObjectCore(const ObjectCore&) = delete;
  ObjectCore& operator=(const ObjectCore&) = delete;
  ~ObjectCore() { usage_.remove(); }

  uint32_t add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The count left; the owner deletes itself at 0.
  uint32_t release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  // RPC_E_WRONG_THREAD unless the caller is the thread that made the object.
  Result<void> check_apartment() const {
    if (win::current_thread_id() == apartment_thread_)
      return Success{};
    return com_error(kRpcWrongThread, "the object belongs to another thread's apartment");
  }

 private:
  ModuleUsage& usage_;
  win::ThreadId apartment_thread_;
  std::atomic<uint32_t> count_{1};  // the maker's reference
};

// What release() does for an object holding `core`: the count left, the object deleted
// at 0.
template <class T>
uint32_t release_object(T* object, ObjectCore& core) {
  const uint32_t left = core.release();
  if (left == 0)
    delete object;
  return left;
}

// The E_NOINTERFACE answer of query_interface.
inline Error no_interface(const Guid& iid) {
  return com_error(kENoInterface, "no interface " + to_text(iid));
}

}  // namespace platform::com

// The objects of a database by handle: an open-addressing table of handle and serial, one
// block of memory instead of a heap node per object (a large drawing holds 100,000s).
// Thread: the thread that owns the database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cad/base/memory_block.h"

namespace platform::cad {

class HandleIndex {
 public:
  HandleIndex() = default;
  HandleIndex(const HandleIndex&) = delete;
  HandleIndex& operator=(const HandleIndex&) = delete;

  // Adds `handle` (not 0) for the object `serial` (not 0); false, changing nothing, when
  // the handle is there already.
  bool insert(std::uint64_t handle, std::uint32_t serial);
  // The serial of `handle`; 0 when it has none.
  std::uint32_t find(std::uint64_t handle) const;
  // Room for `count` handles without growing.
  void reserve(size_t count);
  void clear();
  size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t handle;  // 0 for a free slot
    std::uint32_t serial;
  };
  Slot* slots() const { return reinterpret_cast<Slot*>(block_.data()); }
  size_t home(std::uint64_t handle) const;
  // A table of `capacity` slots (a power of two) with every handle moved in.
  void rebuild(size_t capacity);

  MemoryBlock block_;
  size_t capacity_ = 0;  // slots; a power of two, or 0
  size_t size_ = 0;
};

}  // namespace platform::cad

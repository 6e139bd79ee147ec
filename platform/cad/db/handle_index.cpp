#include "platform/cad/db/handle_index.h"

#include <cstring>
#include <new>
#include <utility>

namespace platform::cad {

namespace {

constexpr size_t kSmallestCapacity = 64;
// Handles are mixed before they pick a slot, as files number them in runs and strides.
constexpr std::uint64_t kMixMultiplier = 0x9E3779B97F4A7C15ull;

// The slots a table needs for `count` handles, kept at most three quarters full (probes
// stay short, and a smaller table misses the cache less).
size_t capacity_for(size_t count) {
  size_t capacity = kSmallestCapacity;
  while (capacity * 3 < count * 4)
    capacity *= 2;
  return capacity;
}

}  // namespace

size_t HandleIndex::home(std::uint64_t handle) const {
  std::uint64_t mixed = handle * kMixMultiplier;
  return static_cast<size_t>(mixed ^ (mixed >> 32)) & (capacity_ - 1);
}

void HandleIndex::rebuild(size_t capacity) {
  MemoryBlock old = std::move(block_);
  size_t old_capacity = capacity_;
  block_ = MemoryBlock(capacity * sizeof(Slot));
  capacity_ = capacity;
  std::memset(block_.data(), 0, capacity * sizeof(Slot));
  const Slot* from = reinterpret_cast<const Slot*>(old.data());
  for (size_t i = 0; i < old_capacity; ++i) {
    if (from[i].handle == 0)
      continue;
    size_t at = home(from[i].handle);
    while (slots()[at].handle != 0)
      at = (at + 1) & (capacity_ - 1);
    slots()[at] = from[i];
  }
}

void HandleIndex::reserve(size_t count) {
  if (capacity_for(count) > capacity_)
    rebuild(capacity_for(count));
}

bool HandleIndex::insert(std::uint64_t handle, std::uint32_t serial) {
  if (handle == 0)
    return false;
  if (capacity_for(size_ + 1) > capacity_)
    rebuild(capacity_for(size_ + 1));
  size_t at = home(handle);
  for (;;) {
    Slot& slot = slots()[at];
    if (slot.handle == handle)
      return false;
    if (slot.handle == 0) {
      slot = Slot{handle, serial};
      ++size_;
      return true;
    }
    at = (at + 1) & (capacity_ - 1);
  }
}

std::uint32_t HandleIndex::find(std::uint64_t handle) const {
  if (handle == 0 || capacity_ == 0)
    return 0;
  size_t at = home(handle);
  for (;;) {
    const Slot& slot = slots()[at];
    if (slot.handle == handle)
      return slot.serial;
    if (slot.handle == 0)
      return 0;
    at = (at + 1) & (capacity_ - 1);
  }
}

void HandleIndex::clear() {
  block_ = MemoryBlock();
  capacity_ = 0;
  size_ = 0;
}

}  // namespace platform::cad

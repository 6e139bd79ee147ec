// Large blocks of memory for a drawing read from a file.
// Thread: any.
#pragma once

#include <cstddef>

namespace platform::cad {

// A block of memory, not filled: from the heap when small; when large, mapped with the
// kernel asked for huge pages, as first touches of thousands of small pages were much of
// reading a large drawing (its bytes, tags and objects).
class MemoryBlock {
 public:
  MemoryBlock() = default;
  explicit MemoryBlock(size_t bytes);
  ~MemoryBlock();
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;

  std::byte* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  std::byte* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace platform::cad

#include "platform/cad/base/memory_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace platform::cad {

namespace {

// Blocks from this size on are mapped in huge pages; smaller ones (a small drawing's) would
// waste most of one.
constexpr size_t kHugePageBytes = size_t{2} << 20;
constexpr size_t kSmallestMappedBlockBytes = 2 * kHugePageBytes;

}  // namespace

MemoryBlock::MemoryBlock(size_t bytes) : size_(bytes) {
  if (bytes >= kSmallestMappedBlockBytes) {
    size_ = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    // Mapped with a huge page's room to spare, then trimmed to a start on a huge page.
    size_t mapped_size = size_ + kHugePageBytes;
    void* mapped =
        ::mmap(nullptr, mapped_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      auto start = reinterpret_cast<std::uintptr_t>(mapped);
      std::uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
      if (aligned > start)
        ::munmap(mapped, aligned - start);
      if (size_t tail = start + mapped_size - (aligned + size_); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size_), tail);
      data_ = reinterpret_cast<std::byte*>(aligned);
      // Only advice: where huge pages are off, the block has small ones.
      ::madvise(data_, size_, MADV_HUGEPAGE);
      mapped_ = true;
      return;
    }
    size_ = bytes;
  }
  data_ = new std::byte[size_];
}

MemoryBlock::~MemoryBlock() {
  if (mapped_)
    ::munmap(data_, size_);
  else
    delete[] data_;
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(other.data_), size_(other.size_), mapped_(other.mapped_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.mapped_ = false;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this != &other) {
    MemoryBlock gone(std::move(*this));
    data_ = other.data_;
    size_ = other.size_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = false;
  }
  return *this;
}

}  // namespace platform::cad

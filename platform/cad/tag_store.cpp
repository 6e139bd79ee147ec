#include "platform/cad/tag_store.h"

#include <algorithm>
#include <cstring>

namespace platform::cad {

namespace {

// The fewest bytes a tag takes in a file ("0\n0\n"); sizing the first chunk by it leaves
// room for every tag of the file, and what is never touched costs no memory.
constexpr size_t kSmallestTagBytes = 4;

}  // namespace

std::string_view TagStore::keep_source(FileBytes text) {
  source_ = std::move(text);
  return source_.view();
}

void TagStore::reserve_for_source(size_t source_bytes) {
  size_t bytes = source_bytes / kSmallestTagBytes * sizeof(StoredTag) + kFirstChunkBytes;
  if (bytes <= left_)
    return;
  // A new chunk; what is left of the current one stays unused.
  chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
  next_ = chunks_.back().get();
  left_ = bytes;
}

void* TagStore::allocate(size_t bytes, size_t align) {
  size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
  if (next_ == nullptr || pad + bytes > left_) {
    size_t size = std::max(next_chunk_bytes_, bytes + align);
    next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, kLargestChunkBytes);
    chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    next_ = chunks_.back().get();
    left_ = size;
    pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
  }
  std::byte* out = next_ + pad;
  next_ = out + bytes;
  left_ -= pad + bytes;
  return out;
}

std::string_view TagStore::copy_text(std::string_view text) {
  if (text.empty())
    return {};
  auto* out = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

const StoredTag* TagStore::copy_tags(const StoredTag* tags, size_t count) {
  if (count == 0)
    return nullptr;
  auto* out = static_cast<StoredTag*>(allocate(count * sizeof(StoredTag), alignof(StoredTag)));
  std::memcpy(static_cast<void*>(out), tags, count * sizeof(StoredTag));
  return out;
}

}  // namespace platform::cad

#include "platform/cad/tag_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::cad {

namespace {

// A drawing's tags and objects take about 3 bytes for each byte of its text (a tag some 12
// bytes of text and 16 here, a record some 150 bytes of text and an object some 220); the
// first chunk is sized by that, and what the estimate lacks comes in further chunks. Room
// never touched costs no memory.
constexpr size_t kReservedBytesPerSourceByte = 3;
constexpr size_t kLargestReservationBytes = size_t{1} << 30;
}  // namespace

void TagStore::add_chunk(size_t bytes) {
  chunks_.emplace_back(bytes);
  next_ = chunks_.back().data();
  left_ = chunks_.back().size();
}

std::string_view TagStore::keep_source(FileBytes text) {
  source_ = std::move(text);
  return source_.view();
}

void TagStore::reserve_for_source(size_t source_bytes) {
  size_t bytes = std::min(source_bytes, kLargestReservationBytes) * kReservedBytesPerSourceByte +
                 kFirstChunkBytes;
  if (bytes <= left_)
    return;
  // A new chunk; what is left of the current one stays unused.
  add_chunk(bytes);
}

void* TagStore::allocate(size_t bytes, size_t align) {
  size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
  if (next_ == nullptr || pad + bytes > left_) {
    size_t size = std::max(next_chunk_bytes_, bytes + align);
    next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, kLargestChunkBytes);
    add_chunk(size);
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

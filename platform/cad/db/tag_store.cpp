#include "platform/cad/db/tag_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::cad {

namespace {

// A drawing's tags and objects take about 3 bytes for each byte of its text (a tag some 12
// bytes of text and 16 here, a record some 150 bytes of text and an object some 130, long
// values some more); the first chunk is sized by that, and what the estimate lacks comes
// in further chunks. Room never touched costs no memory.
constexpr size_t kReservedBytesPerSourceByte = 3;
constexpr size_t kLargestReservationBytes = size_t{1} << 30;
}  // namespace

void TagStore::add_chunk(size_t bytes) {
  chunks_.emplace_back(bytes);
  next_ = chunks_.back().data();
  left_ = chunks_.back().size();
}

StoredTag TagStore::make_tag(int code, std::string_view value) {
  StoredTag tag;
  tag.code = static_cast<std::int16_t>(code);
  if (value.size() <= StoredTag::kInlineBytes) {
    tag.size = static_cast<std::uint16_t>(value.size());
    std::memcpy(tag.bytes, value.data(), value.size());
    return tag;
  }
  std::string_view kept = copy_text(value);
  auto length = static_cast<std::uint32_t>(kept.size());
  const char* data = kept.data();
  tag.size = StoredTag::kElsewhere;
  std::memcpy(tag.bytes, &length, sizeof length);
  std::memcpy(tag.bytes + sizeof length, &data, sizeof data);
  return tag;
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

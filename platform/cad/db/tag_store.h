// Where the tags of a drawing read from a file live: one growing arena per database for the
// objects read, their tag arrays and their longer values.
//
// A tag read from a file is 16 bytes, its value held in it or in the arena, instead of a
// heap string per tag: a 100,000-entity drawing holds some 1.5 million tags,
// and their allocations and first touches of fresh memory used to be most of a read.
// Everything here lives as long as the database that owns the store.
// Thread: the thread that owns the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/base/memory_block.h"

namespace platform::cad {

// A tag as the store holds it: its group code and its value, UTF-8 like every value held.
// Most values are short numbers and names, kept in the tag itself; a longer one is kept in
// the store, and the tag holds its size and address.
struct StoredTag {
  static constexpr size_t kInlineBytes = 12;
  static constexpr std::uint16_t kElsewhere = 0xFFFF;

  std::int16_t code = 0;
  std::uint16_t size = 0;  // the value's size when held here, else kElsewhere
  char bytes[kInlineBytes] = {};

  std::string_view value() const {
    if (size != kElsewhere)
      return {bytes, size};
    std::uint32_t length = 0;
    const char* data = nullptr;
    std::memcpy(&length, bytes, sizeof length);
    std::memcpy(&data, bytes + sizeof length, sizeof data);
    return {data, length};
  }
};
static_assert(sizeof(StoredTag) == 16);

class TagStore {
 public:
  TagStore() = default;
  TagStore(const TagStore&) = delete;
  TagStore& operator=(const TagStore&) = delete;

  // A copy of `text` in the arena.
  std::string_view copy_text(std::string_view text);
  // A tag of `code` holding a copy of `value` (here or in the arena); values are at most
  // 4 GiB - 1 bytes long.
  StoredTag make_tag(int code, std::string_view value);
  // A copy of `tags` in the arena.
  const StoredTag* copy_tags(const StoredTag* tags, size_t count);
  // Room for the tags a text of `source_bytes` will hold, taken at once.
  void reserve_for_source(size_t source_bytes);
  // Memory for an object the store's database owns; freed with the store, so its owner
  // only runs the object's destructor.
  void* allocate(size_t bytes, size_t align);

 private:
  void add_chunk(size_t bytes);

  std::vector<MemoryBlock> chunks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t next_chunk_bytes_ = kFirstChunkBytes;

  static constexpr size_t kFirstChunkBytes = 64 * 1024;
  static constexpr size_t kLargestChunkBytes = 16 * 1024 * 1024;
};

}  // namespace platform::cad

// Where the tags of a drawing read from a file live: the file's bytes, kept whole, and one
// growing arena per database for the objects read, their tag arrays and the texts that
// decoding changed.
//
// A tag read from a file is a group code and a view of its value's bytes, 16 bytes in all,
// instead of a heap string per tag: a 100,000-entity drawing holds some 1.5 million tags,
// and their allocations and first touches of fresh memory used to be most of a read.
// Everything here lives as long as the database that owns the store.
// Thread: the thread that owns the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/file_io.h"
#include "platform/cad/memory_block.h"

namespace platform::cad {

// A tag as the store holds it: its group code and its value, UTF-8 like every value held.
struct StoredTag {
  const char* data = nullptr;
  std::uint32_t size = 0;
  std::int32_t code = 0;

  std::string_view value() const { return {data, size}; }
};

class TagStore {
 public:
  TagStore() = default;
  TagStore(const TagStore&) = delete;
  TagStore& operator=(const TagStore&) = delete;

  // Keeps `text` (a file's content) for the views into it; returns the kept bytes.
  std::string_view keep_source(FileBytes text);
  // True when `value` lies in the kept source.
  bool in_source(std::string_view value) const {
    return value.data() >= source_.data() &&
           value.data() + value.size() <= source_.data() + source_.size;
  }
  // A copy of `text` in the arena.
  std::string_view copy_text(std::string_view text);
  // A copy of `tags` in the arena.
  const StoredTag* copy_tags(const StoredTag* tags, size_t count);
  // Room for the tags a text of `source_bytes` will hold, taken at once.
  void reserve_for_source(size_t source_bytes);
  // Memory for an object the store's database owns; freed with the store, so its owner
  // only runs the object's destructor.
  void* allocate(size_t bytes, size_t align);

 private:
  void add_chunk(size_t bytes);

  FileBytes source_;
  std::vector<MemoryBlock> chunks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t next_chunk_bytes_ = kFirstChunkBytes;

  static constexpr size_t kFirstChunkBytes = 64 * 1024;
  static constexpr size_t kLargestChunkBytes = 16 * 1024 * 1024;
};

}  // namespace platform::cad

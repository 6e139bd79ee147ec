// Whole-file reads and atomic rewrites of drawing files.
// Thread: any.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cad/memory_block.h"
#include "platform/result.h"

namespace platform::cad {

// The bytes of a file. Statuses: kStatusFileNotFound, kStatusCannotReadFile.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Bytes in a buffer of their own, never filled with zeros first (a drawing's file is tens
// of megabytes, read straight into place).
struct FileBytes {
  MemoryBlock block;
  size_t size = 0;

  const char* data() const { return reinterpret_cast<const char*>(block.data()); }
  std::string_view view() const { return {data(), size}; }
  static FileBytes copy_of(std::string_view bytes);
};
// The same read as read_whole_file into such a buffer.
Result<FileBytes> read_file_bytes(const std::filesystem::path& path);

// Writes `bytes` to a temporary name beside `path`, flushes it and renames it over `path`;
// when `keep_backup` and `path` exists, the old file is first kept as the same name with
// ".bak" for its extension. A failure leaves the old file as it was and no temporary file.
// Status: kStatusCannotWriteFile.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   bool keep_backup);

}  // namespace platform::cad

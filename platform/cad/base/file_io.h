// Whole-file reads and atomic rewrites of drawing files.
// Thread: any.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cad/base/memory_block.h"
#include "platform/fs/unique_fd.h"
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
};
// The same read as read_whole_file into such a buffer.
Result<FileBytes> read_file_bytes(const std::filesystem::path& path);

// A file open for reading piece by piece; closed on destruction. Only regular files are
// opened: a pipe, device or folder is kStatusCannotReadFile at once.
class ReadFile {
 public:
  // Statuses: kStatusFileNotFound, kStatusCannotReadFile.
  static Result<ReadFile> open(const std::filesystem::path& path);
  ReadFile(ReadFile&& other) noexcept = default;
  ReadFile& operator=(ReadFile&&) = delete;

  // Up to `room` bytes; 0 at the end. Status: kStatusCannotReadFile.
  Result<size_t> read(char* into, size_t room);
  // As many bytes as there are, up to `room` (fewer only at the end).
  Result<size_t> read_full(char* into, size_t room);
  // The size the file had when opened.
  size_t size_when_opened() const { return size_; }

 private:
  ReadFile(fs::UniqueFd fd, size_t size, std::filesystem::path path)
      : fd_(std::move(fd)), size_(size), path_(std::move(path)) {}

  fs::UniqueFd fd_;
  size_t size_ = 0;
  std::filesystem::path path_;
};

inline constexpr const char* kBackupExtension = ".bak";

// Success, or the error a save over `path` gives: kStatusCannotWriteFile "...: not a
// regular file" when something other than a regular file has the name (a pipe, a device,
// a folder; a link is followed), ERROR_ACCESS_DENIED (platform/fs) with the system's text
// when the file carries the read-only attribute.
Result<void> check_replaceable(const std::filesystem::path& path);

// The name the old file of `path` is kept under: `path` with ".bak" for its extension, or,
// when that is `path` itself (its extension is ".bak" in any case), `path` + ".bak".
std::filesystem::path backup_path(const std::filesystem::path& path);

// Writes `bytes` through the file layer's writer (platform/fs/pending_file.h): synced
// under a temporary name beside `path`, then renamed over it;
// when `keep_backup` and `path` exists, the old file is first kept under backup_path(path).
// A failure leaves the old file as it was and no temporary file. Statuses: those of
// check_replaceable, and kStatusCannotWriteFile.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   bool keep_backup);

}  // namespace platform::cad

// Opening files with Windows access and share modes, and the handle of an open file.
//
// An open conflicts with every other open of the same file made through the layer, in
// this process or any other, exactly as Windows sharing does: the second open fails
// with ERROR_SHARING_VIOLATION (32). A write-open of a read-only file fails with
// ERROR_ACCESS_DENIED, also for root; so does an open of a folder, a FIFO, a device or
// anything else that is no regular file, at once (the open never waits).
// Files not opened through the layer are not seen.
// Thread: any; one File is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace platform::fs {

// Access rights (CreateFile's dwDesiredAccess); combine with |.
inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr std::uint32_t DELETE = 0x00010000u;

// Share modes (dwShareMode); 0 shares nothing.
inline constexpr std::uint32_t FILE_SHARE_READ = 0x1;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 0x2;
inline constexpr std::uint32_t FILE_SHARE_DELETE = 0x4;
inline constexpr std::uint32_t kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What to do when the file exists or not (dwCreationDisposition).
enum class Disposition {
  kCreateNew = 1,         // fails with ERROR_FILE_EXISTS when it exists
  kCreateAlways = 2,      // creates or truncates
  kOpenExisting = 3,      // fails with ERROR_FILE_NOT_FOUND when missing
  kOpenAlways = 4,        // opens or creates
  kTruncateExisting = 5,  // truncates; needs GENERIC_WRITE
};

enum class SeekFrom { kBegin, kCurrent, kEnd };

// An open file; move-only, closes itself (and drops its share locks).
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int native_handle() const { return fd_; }
  std::uint32_t access() const { return access_; }

  // Up to `size` bytes at the current position; 0 at the end of the file.
  // Needs GENERIC_READ (ERROR_ACCESS_DENIED otherwise).
  Result<std::size_t> read(void* buffer, std::size_t size);
  // All `size` bytes at the current position. Needs GENERIC_WRITE.
  Result<void> write(const void* data, std::size_t size);
  // Moves the position; gives the new position from the start.
  Result<std::uint64_t> seek(std::int64_t offset, SeekFrom from);
  Result<std::uint64_t> size() const;
  // Sets the length of the file (SetEndOfFile at `size`). Needs GENERIC_WRITE.
  Result<void> resize(std::uint64_t size);
  // Writes the data through to the disk.
  Result<void> sync();
  void close();

 private:
  friend Result<File> open_file(const std::filesystem::path&, std::uint32_t, std::uint32_t,
                                Disposition);
  File(int fd, std::uint32_t access) : fd_(fd), access_(access) {}

  int fd_ = -1;
  std::uint32_t access_ = 0;
};

// CreateFile: opens `path` with `access` (GENERIC_READ, GENERIC_WRITE, DELETE) and
// `share` (FILE_SHARE_*). Errors: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS (kCreateNew), ERROR_ACCESS_DENIED (a folder or other file that is no
// regular file, or write access to a read-only file), ERROR_SHARING_VIOLATION (a conflicting open
// anywhere; checked before anything is truncated), ERROR_INVALID_NAME (a new file with a name
// Windows refuses).
Result<File> open_file(const std::filesystem::path& path, std::uint32_t access, std::uint32_t share,
                       Disposition disposition);

}  // namespace platform::fs

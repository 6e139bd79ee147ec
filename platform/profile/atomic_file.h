// Reading and rewriting INI files so that no process ever sees half a file.
//
// A writer holds the folder lock while it reads, changes and replaces a file, so two
// writers (threads or processes) never lose each other's keys. The lock is an flock on
// the folder itself: it leaves no lock file beside the hand-off files and vanishes when
// its holder dies. A replacement goes through the file layer's writer (a temporary file
// in the same folder, synced, renamed over the old one: platform/fs/pending_file.h), so
// a reader (who takes no lock) finds the old bytes or the new ones, also after a crash.
// Internal to platform/profile. Thread: any.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/file.h"
#include "platform/fs/lock_file.h"
#include "platform/result.h"

namespace platform::profile::detail {

// How long a writer waits for another writer of the same folder before it gives up
// with ERROR_SHARING_VIOLATION; a write holds the lock for well under a millisecond,
// so only a stuck (stopped) holder makes anyone wait this long.
inline constexpr std::chrono::milliseconds kFolderLockWaitMs{10'000};

// Exclusive hold on writing the INI files of one folder (a file-layer lock on the folder
// itself); released on destruction and by the system when the process ends.
// Waits up to kFolderLockWaitMs. Errors: ERROR_PATH_NOT_FOUND (no such folder),
// ERROR_SHARING_VIOLATION (still held by another writer).
Result<fs::LockFile> lock_folder(const std::filesystem::path& folder);

// The sharing of every open the profile functions make: other opens may read and write.
inline constexpr std::uint32_t kProfileShare = fs::FILE_SHARE_READ | fs::FILE_SHARE_WRITE;

// An existing INI file opened as the profile functions open it, with `access`
// (fs::GENERIC_READ, with fs::GENERIC_WRITE for a write) and kProfileShare; nothing when
// the file does not exist. An open through platform/fs that refuses to share reading (or,
// for a write, writing) makes it fail with ERROR_SHARING_VIOLATION; a folder or, for a
// write, a read-only file with ERROR_ACCESS_DENIED.
Result<std::optional<fs::File>> open_existing(const std::filesystem::path& file,
                                              std::uint32_t access);

// The bytes of an open file, from its start.
Result<std::string> read_all(fs::File& file);

// Replaces (or creates) `file` with `bytes` through the file layer's writer.
// A replaced file keeps its permission bits and, where allowed, its owner.
// Errors carry Windows codes: ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL,
// ERROR_GEN_FAILURE.
Result<void> replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform::profile::detail

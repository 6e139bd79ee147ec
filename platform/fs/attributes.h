// File attributes with Windows values; the read-only attribute is the one kept.
//
// Read-only is stored as the owner-write bit of the file's mode (cleared = read-only).
// The mode is seen at once by every process, travels with the file through rename and
// copy, and shows in `ls -l`. Tests and CI run as root, whom the mode does not stop,
// so the layer checks the bit itself before every write-open, delete and copy-over.
// Renaming a read-only file is allowed, as on Windows; replacing one is not.
// Folders never carry the attribute here (a folder without its write bit would stop
// other users from creating files in it).
// Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace platform::fs {

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// FILE_ATTRIBUTE_DIRECTORY and/or FILE_ATTRIBUTE_READONLY, or FILE_ATTRIBUTE_NORMAL
// when neither applies. A missing path fails with ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when its folder is missing too).
Result<std::uint32_t> get_file_attributes(const std::filesystem::path& path);

// Sets the read-only attribute from FILE_ATTRIBUTE_READONLY in `attributes`; other bits
// are ignored. On a folder only a cleared read-only bit is accepted
// (ERROR_INVALID_PARAMETER otherwise). A symbolic link is never followed: its own
// attribute cannot be set (ERROR_ACCESS_DENIED), and the file it leads to is left alone.
Result<void> set_file_attributes(const std::filesystem::path& path, std::uint32_t attributes);

// Shorthands of the two above for the read-only attribute alone.
// is_read_only is false for a missing path and for a folder.
bool is_read_only(const std::filesystem::path& path);
Result<void> set_read_only(const std::filesystem::path& path, bool read_only);

}  // namespace platform::fs

// A module's file version. With no version resources on this system, the build puts a
// version record into the shared object as an ELF note (section ".note.atelion.version",
// owner "Atelion", type 1): the file version's high and low double words, as the fixed
// part of a version resource holds them (major << 16 | minor, build << 16 | revision).
// Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace control {

struct FileVersion {
  uint32_t ms = 0;  // major << 16 | minor
  uint32_t ls = 0;  // build << 16 | revision
};

// The version record of an ELF file; nothing when the file has none or cannot be read.
std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file);

// "6.1.0.1" when the low double word is not 0, "6.1" when only the high one is not 0,
// "" when the version is 0 or the file has no record.
std::string GetModuleVersionText(const std::filesystem::path& file);

}  // namespace control

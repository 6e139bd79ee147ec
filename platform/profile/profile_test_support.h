// Helpers shared by the profile tests: a temporary folder and whole-file reads and writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/fs/test_folder.h"
#include "testkit/file_bytes.h"

namespace platform::profile::testing {

// A fresh folder under the temporary folder, removed with everything in it.
using TempFolder = platform::fs::ScratchFolder;

// A golden or input file that is missing fails the test instead of reading as "".
inline std::string read_bytes(const std::filesystem::path& file) {
  if (!std::filesystem::is_regular_file(file))
    throw std::runtime_error("cannot read " + file.string());
  return testkit::ReadFileBytes(file);
}

inline void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + file.string());
}

}  // namespace platform::profile::testing

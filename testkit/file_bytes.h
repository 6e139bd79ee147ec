// What a test reads back of a file a program wrote: its bytes as they stand, "" for a file
// that is not there or cannot be read. A read that fails midway (a /proc file whose process
// ended) gives what was read, never an exception.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testkit {

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // The stream takes the buffer's failure as its fail state; an empty file sets it too.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace testkit

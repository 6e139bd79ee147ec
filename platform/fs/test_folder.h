// Test helper: a temporary folder that is removed with everything in it, and that
// serves as the machine root (ATELION_ROOT, ATELION_USER "tester") while it lives.
// For tests only. Thread: the test's.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform::fs {

class TestFolder {
 public:
  // `base` is the folder to make it in (/tmp by default).
  explicit TestFolder(const std::filesystem::path& base = "/tmp") {
    std::string pattern = (base / "atelion-fs-test-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
    save_and_set("ATELION_ROOT", (path_ / "root").native(), saved_root_);
    save_and_set("ATELION_USER", "tester", saved_user_);
  }
  ~TestFolder() {
    restore("ATELION_ROOT", saved_root_);
    restore("ATELION_USER", saved_user_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  static void save_and_set(const char* name, const std::string& value,
                           std::optional<std::string>& saved) {
    if (const char* old = std::getenv(name))
      saved = old;
    ::setenv(name, value.c_str(), 1);
  }
  static void restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      ::setenv(name, saved->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::filesystem::path path_;
  std::optional<std::string> saved_root_;
  std::optional<std::string> saved_user_;
};

// Writes `bytes` to `path` directly (not through the layer), replacing it.
inline void write_test_file(const std::filesystem::path& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    throw std::runtime_error("cannot write " + path.native());
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The bytes of `path`, read directly; "" when it cannot be read.
inline std::string read_test_file(const std::filesystem::path& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return bytes;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
    bytes.append(block, n);
  std::fclose(file);
  return bytes;
}

}  // namespace platform::fs

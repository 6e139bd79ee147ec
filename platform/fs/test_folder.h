// Temporary folders for tests and benchmarks (no product code includes this header):
// ScratchFolder is the one way they make a folder of their own, under the temporary folder
// ($TMPDIR, else /tmp), removed with everything in it when the holder goes; TestFolder is
// one that also serves as the machine root while it lives.
// Thread: the test's.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform::fs {

// The folder temporary test files go under: $TMPDIR when it names a folder, else /tmp.
inline std::filesystem::path test_temp_root() {
  std::error_code ec;
  if (const char* tmpdir = std::getenv("TMPDIR");
      tmpdir != nullptr && *tmpdir == '/' && std::filesystem::is_directory(tmpdir, ec))
    return tmpdir;
  return "/tmp";
}

// A fresh folder "<base>/<prefix>-XXXXXX", removed with everything in it when the holder
// goes. Move-only. Throws std::runtime_error when it cannot be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "atelion-test",
                         const std::filesystem::path& base = test_temp_root()) {
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
  }
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ScratchFolder& operator=(ScratchFolder&& other) noexcept {
    if (this != &other) {
      remove();
      path_ = std::exchange(other.path_, {});
    }
    return *this;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { remove(); }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  void remove() {
    std::error_code ec;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ec);
    path_.clear();
  }

  std::filesystem::path path_;
};

// A ScratchFolder that serves as the machine root (ATELION_ROOT = <folder>/root,
// ATELION_USER "tester") while it lives; the variables are restored afterwards.
class TestFolder {
 public:
  // `base` is the folder to make it in.
  explicit TestFolder(const std::filesystem::path& base = test_temp_root())
      : folder_("atelion-fs-test", base) {
    save_and_set("ATELION_ROOT", (path() / "root").native(), saved_root_);
    save_and_set("ATELION_USER", "tester", saved_user_);
  }
  ~TestFolder() {
    restore("ATELION_ROOT", saved_root_);
    restore("ATELION_USER", saved_user_);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(std::string_view name) const { return folder_ / name; }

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

  ScratchFolder folder_;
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

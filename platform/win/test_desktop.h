// For tests: a temporary machine root and desktop of their own, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace platform::win::testing {

class TestDesktop {
 public:
  TestDesktop() {
    std::string pattern = (std::filesystem::temp_directory_path() / "atwin-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(folder_ / "root");
    std::filesystem::create_directories(folder_ / "desktop");
    ::setenv("ATELION_ROOT", (folder_ / "root").c_str(), 1);
    ::setenv("ATELION_DESKTOP", (folder_ / "desktop").c_str(), 1);
  }
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;
  ~TestDesktop() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace platform::win::testing

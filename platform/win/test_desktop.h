// For tests: a temporary machine root and desktop of their own, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/fs/test_folder.h"

namespace platform::win::testing {

class TestDesktop {
 public:
  TestDesktop() {
    std::filesystem::create_directories(folder_ / "root");
    std::filesystem::create_directories(folder_ / "desktop");
    ::setenv("ATELION_ROOT", (folder_ / "root").c_str(), 1);
    ::setenv("ATELION_DESKTOP", (folder_ / "desktop").c_str(), 1);
  }
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  fs::ScratchFolder folder_{"atwin"};
};

}  // namespace platform::win::testing

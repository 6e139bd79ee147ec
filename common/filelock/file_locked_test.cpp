#include "common/filelock/file_locked.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/fs/file.h"
#include "platform/win/test_desktop.h"

namespace fs = platform::fs;

namespace {

TEST(IsFileLockedTest, OpenFilesAndFoldersAreInUseMissingPathsAreNot) {
  platform::win::testing::TestDesktop machine;
  const auto file = machine.folder() / "a.dwg";
  std::ofstream(file) << "x";
  EXPECT_FALSE(IsFileLocked(file));
  EXPECT_FALSE(IsFileLocked(machine.folder() / "missing.dwg"));
  EXPECT_TRUE(IsFileLocked(machine.folder()));
  {
    // Even an open that shares everything is a use.
    auto holder =
        fs::open_file(file, fs::GENERIC_READ, fs::kShareAll, fs::Disposition::kOpenExisting);
    ASSERT_TRUE(holder.ok());
    EXPECT_TRUE(IsFileLocked(file));
  }
  EXPECT_FALSE(IsFileLocked(file));
  // The probe leaves nothing behind: an exclusive open still succeeds.
  auto exclusive =
      fs::open_file(file, fs::GENERIC_READ | fs::GENERIC_WRITE, 0, fs::Disposition::kOpenExisting);
  EXPECT_TRUE(exclusive.ok());
}

}  // namespace

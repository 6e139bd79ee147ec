#include "common/filelock/file_locked.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs/file.h"
#include "platform/win/test_desktop.h"
#include "testkit/bounded_child.h"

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

// A FIFO under a copy's name is in use, and says so at once: the probe never waits on it.
TEST(IsFileLockedTest, AFifoIsInUseAtOnce) {
  platform::win::testing::TestDesktop machine;
  const auto fifo = machine.folder() / "plan.dwg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(testkit::RunInBoundedChild([&] { return IsFileLocked(fifo) ? 0 : 1; }), 0)
      << "1: not in use, -1: the probe hung";
}

}  // namespace

// IsFileLocked on a file that another process holds open.
#include <fstream>

#include <gtest/gtest.h>

#include "common/filelock/file_locked.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"

namespace {

constexpr int kHolderStartTimeoutMs = 20000;

TEST(IsFileLockedProcessTest, AFileHeldByAnotherProcessIsInUseUntilItEnds) {
  platform::win::testing::TestDesktop machine;
  const auto file = machine.folder() / "总图.dwg";
  const auto ready = machine.folder() / "ready";
  std::ofstream(file) << "drawing";
  auto holder = tests::ChildProcess::Start(FILE_HOLDER, {file.string(), ready.string()});
  ASSERT_TRUE(holder.ok());
  // The holder writes this file only after its open has succeeded, so waiting for it keeps the
  // check below from running before the drawing is held.
  ASSERT_TRUE(
      tests::WaitFor([&] { return std::filesystem::exists(ready); }, kHolderStartTimeoutMs));
  EXPECT_TRUE(IsFileLocked(file));
  // The holder pauses in an endless loop and never closes the file itself, so the drawing can only
  // become free through the end of its process.
  holder.value().Kill();
  EXPECT_FALSE(IsFileLocked(file));
}

}  // namespace

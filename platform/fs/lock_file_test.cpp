/*
 * Checks LockFile against real files in a temporary folder: exclusion within one process, release
 * by hand and by the death of a holding process, and the error codes for missing places. The
 * process test forks a child that takes the lock and reports through a pipe before the parent
 * tries it.
 */
#include "platform/fs/lock_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

TEST(LockFileTest, OneHolderAtATimeAndTheLockGoesWithIt) {
  TestFolder folder;
  struct Target {
    const char* name;
    std::function<Result<LockFile>(std::chrono::milliseconds)> acquire;
  };
  // Both ways of locking go through the same steps below; each call opens its own descriptor, so
  // the locks conflict even in one process.
  const std::vector<Target> targets = {
      {"lock file", [&](auto wait) { return LockFile::acquire(folder / "hive.lock", wait); }},
      {"folder", [&](auto wait) { return LockFile::acquire_folder(folder.path(), wait); }},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    Result<LockFile> first = target.acquire(kWaitForever);
    ASSERT_TRUE(first.ok()) << first.error().message;
    for (auto wait : {kNoWait, std::chrono::milliseconds(5)}) {
      Result<LockFile> second = target.acquire(wait);
      ASSERT_FALSE(second.ok());
      EXPECT_EQ(second.error().code, ERROR_SHARING_VIOLATION);
    }
    LockFile moved = std::move(first).value();
    EXPECT_TRUE(moved.held());
    // The move carried the descriptor along, so the lock was not dropped on the way.
    EXPECT_FALSE(target.acquire(kNoWait).ok());
    moved.release();
    EXPECT_TRUE(target.acquire(kNoWait).ok());
  }
}

TEST(LockFileTest, AHolderThatDiesLeavesNoStaleLock) {
  TestFolder folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<LockFile> held = LockFile::acquire(folder / "windows.lock", kWaitForever);
    char byte = held.ok() ? '1' : '0';
    (void)!::write(ready[1], &byte, 1);  // a lost byte fails the read below
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the child has tried the lock. With the parent's write end closed, a child that
  // dies early gives end of file, not a hang.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, '1');
  EXPECT_FALSE(LockFile::acquire(folder / "windows.lock", kNoWait).ok());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // waitpid has returned, so the child's descriptor is closed and a single try is enough.
  EXPECT_TRUE(LockFile::acquire(folder / "windows.lock", kNoWait).ok());
}

TEST(LockFileTest, MissingPlacesAreReported) {
  TestFolder folder;
  Result<LockFile> no_folder = LockFile::acquire_folder(folder / "none", kNoWait);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().code, ERROR_PATH_NOT_FOUND);
  // acquire creates a missing file but not its missing parent folder.
  Result<LockFile> no_parent = LockFile::acquire(folder / "none" / "x.lock", kNoWait);
  ASSERT_FALSE(no_parent.ok());
  EXPECT_EQ(no_parent.error().code, ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace platform::fs

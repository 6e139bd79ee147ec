/*
 * Checks the no-replace move on real files, both within one folder and from the temporary folder
 * to /dev/shm. Results are judged by file contents as well as by error codes, so a refused move
 * must leave its source and, within one folder, its target intact.
 */
#include "client/transfer/local_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "client/transfer/testing/ftp_test_peers.h"

namespace nsFTP::nsLocal {
namespace {

namespace fs = std::filesystem;
using nsTesting::CTempFolder;
using nsTesting::ReadFileBytes;
using nsTesting::WriteFileBytes;

TEST(MoveFileNoReplaceTest, MovesButNeverReplaces) {
  CTempFolder temp;
  fs::path a = temp.Path() / "a.dwg", b = temp.Path() / "a.dwg.bak";
  WriteFileBytes(a, "current");
  WriteFileBytes(b, "older");
  platform::Result<void> refused = MoveFileNoReplace(a, b);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, kErrorAlreadyExists);
  EXPECT_EQ(refused.error().message, "当文件已存在时，无法创建该文件。");
  EXPECT_EQ(ReadFileBytes(a), "current");
  EXPECT_EQ(ReadFileBytes(b), "older");

  fs::remove(b);
  ASSERT_TRUE(MoveFileNoReplace(a, b).ok());
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(ReadFileBytes(b), "current");

  platform::Result<void> missing = MoveFileNoReplace(temp.Path() / "none", temp.Path() / "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kErrorFileNotFound);
  EXPECT_EQ(missing.error().message, "系统找不到指定的文件。");
}

TEST(MoveFileNoReplaceTest, CopiesAcrossFileSystems) {
  CTempFolder temp;
  struct stat here {
  }, shm{};
  // On a single file system the rename would succeed and the copy would never run, so the test is
  // skipped.
  if (::stat(temp.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  fs::path from = temp.Path() / "a.dwg";
  // The process id keeps test processes running at the same time from sharing a target.
  fs::path to = fs::path("/dev/shm") / ("ftp-move-test-" + std::to_string(::getpid()));
  // Larger than one 65536-byte copy block: three full blocks make 196608 bytes, and a fourth read
  // brings the last 3392.
  WriteFileBytes(from, std::string(200000, 'z'));
  ASSERT_TRUE(MoveFileNoReplace(from, to).ok());
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(ReadFileBytes(to), std::string(200000, 'z'));
  WriteFileBytes(from, "again");
  EXPECT_FALSE(MoveFileNoReplace(from, to).ok());  // still never replaces
  EXPECT_EQ(ReadFileBytes(from), "again");
  fs::remove(to);
}

}  // namespace
}  // namespace nsFTP::nsLocal

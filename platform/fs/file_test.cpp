/*
 * Pins down which pairs of opens conflict, which error a refusal gives and how the position moves
 * through reads, writes and seeks. Conflicts are provoked inside one process, by keeping one File
 * alive while a second open of the same path is tried, so the lifetime of the File objects is part
 * of a test's logic. Several refusals are followed by reading the content back, to show that
 * nothing was truncated first.
 */
#include "platform/fs/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "platform/fs/attributes.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/whole_file.h"
#include "platform/fs/win_error.h"
#include "testkit/bounded_child.h"

namespace platform::fs {
namespace {

constexpr std::uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr std::uint32_t kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

Result<File> open_existing(const std::filesystem::path& path, std::uint32_t access,
                           std::uint32_t share) {
  return open_file(path, access, share, Disposition::kOpenExisting);
}

TEST(OpenFileTest, SecondOpenFollowsWindowsSharingRules) {
  struct Case {
    const char* name;
    std::uint32_t first_access, first_share, second_access, second_share;
    bool conflicts;
  };
  // Two opens conflict when either one's access is not covered by the other's share mode. In the
  // second row the writer needs FILE_SHARE_WRITE (2) and the first open gives only FILE_SHARE_READ
  // (1); in the third it is the later open's share mode that fails to cover the earlier access. An
  // access of 0 needs no sharing from the other side, but its own share mode still binds a later
  // open, as the last two rows show.
  const Case cases[] = {
      {"readers sharing read", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
      {"writer after reader that refuses write", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE,
       kShareReadWrite, true},
      {"reader that refuses write after writer", GENERIC_WRITE, kShareReadWrite, GENERIC_READ,
       FILE_SHARE_READ, true},
      {"writers sharing read and write", kReadWrite, kShareReadWrite, kReadWrite, kShareReadWrite,
       false},
      {"exclusive reader after any reader", GENERIC_READ, kShareAll, GENERIC_READ, 0, true},
      {"any reader after exclusive reader", GENERIC_READ, 0, GENERIC_READ, kShareAll, true},
      {"exclusive open after delete access", DELETE, kShareAll, GENERIC_READ, 0, true},
      {"delete after reader without delete sharing", GENERIC_READ, kShareReadWrite, DELETE,
       kShareAll, true},
      {"delete after reader sharing delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
       DELETE, kShareAll, false},
      {"no-access open that shares nothing", 0, 0, GENERIC_READ, kShareAll, true},
      {"no-access open after exclusive reader", GENERIC_READ, 0, 0, kShareAll, false},
  };
  TestFolder folder;
  std::filesystem::path path = folder / "shared.dat";
  write_test_file(path, "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files close at the end of the round, so the next row starts without locks.
    Result<File> first = open_existing(path, c.first_access, c.first_share);
    ASSERT_TRUE(first.ok());
    Result<File> second = open_existing(path, c.second_access, c.second_share);
    if (c.conflicts) {
      ASSERT_FALSE(second.ok());
      EXPECT_EQ(second.error().code, ERROR_SHARING_VIOLATION);
      EXPECT_EQ(second.error().message, "另一个程序正在使用此文件，进程无法访问。");
    } else {
      EXPECT_TRUE(second.ok());
    }
  }
}

TEST(OpenFileTest, LockLastsAsLongAsTheHandle) {
  TestFolder folder;
  std::filesystem::path path = folder / "held.dat";
  write_test_file(path, "data");
  Result<File> opened = open_existing(path, GENERIC_READ, 0);
  ASSERT_TRUE(opened.ok());
  File holder = std::move(opened).value();
  // The lock must follow the handle: the emptied `holder` no longer owns it, and only
  // moved.close() may release it.
  File moved = std::move(holder);
  EXPECT_FALSE(holder.is_open());
  EXPECT_FALSE(open_existing(path, GENERIC_READ, kShareAll).ok()) << "a move keeps the lock";
  moved.close();
  // Shares nothing, so it succeeds only if neither `moved` nor the refused open above left a lock
  // behind.
  EXPECT_TRUE(open_existing(path, GENERIC_READ, 0).ok()) << "closing drops the lock";
}

TEST(OpenFileTest, CreateAlwaysBlockedBySharingKeepsTheData) {
  TestFolder folder;
  std::filesystem::path path = folder / "keep.dat";
  write_test_file(path, "precious");
  Result<File> holder = open_existing(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(holder.ok());
  // Opening with O_TRUNC would empty the file before the conflict is known, so the sharing check
  // has to come first and the truncation after it.
  Result<File> rewrite = open_file(path, GENERIC_WRITE, 0, Disposition::kCreateAlways);
  ASSERT_FALSE(rewrite.ok());
  EXPECT_EQ(rewrite.error().code, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_test_file(path), "precious");
}

TEST(OpenFileTest, ReadOnlyFileRefusesWritesEvenToRoot) {
  TestFolder folder;
  std::filesystem::path path = folder / "ro.dat";
  write_test_file(path, "frozen");
  ASSERT_TRUE(set_read_only(path, true).ok());
  // Root passes the permission bits, so the kernel alone would let these opens through. kCreateNew
  // is left out: the file exists, which is an error of its own.
  for (Disposition disposition : {Disposition::kOpenExisting, Disposition::kOpenAlways,
                                  Disposition::kCreateAlways, Disposition::kTruncateExisting}) {
    SCOPED_TRACE(static_cast<int>(disposition));
    Result<File> opened = open_file(path, GENERIC_WRITE, 0, disposition);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(read_test_file(path), "frozen");
  EXPECT_TRUE(open_existing(path, GENERIC_READ, 0).ok());
  ASSERT_TRUE(set_read_only(path, false).ok());
  EXPECT_TRUE(open_existing(path, GENERIC_WRITE, 0).ok());
}

TEST(OpenFileTest, DispositionsGiveWindowsErrors) {
  TestFolder folder;
  std::filesystem::path existing = folder / "there.dat";
  write_test_file(existing, "x");
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::uint32_t access;
    Disposition disposition;
    int code;
  };
  // '?' is legal in a Linux name, so that refusal is the layer's own, for a file about to be
  // created. kOpenAlways can create the file but not the folder above it. Truncating with
  // GENERIC_READ alone counts as a wrong parameter, not as denied access.
  const Case cases[] = {
      {"create new over a file", existing, GENERIC_WRITE, Disposition::kCreateNew,
       ERROR_FILE_EXISTS},
      {"missing file", folder / "none.dat", GENERIC_READ, Disposition::kOpenExisting,
       ERROR_FILE_NOT_FOUND},
      {"missing folder", folder / "none" / "a.dat", GENERIC_READ, Disposition::kOpenAlways,
       ERROR_PATH_NOT_FOUND},
      {"a folder", folder.path(), GENERIC_READ, Disposition::kOpenExisting, ERROR_ACCESS_DENIED},
      {"name Windows refuses", folder / "a?b.dat", GENERIC_WRITE, Disposition::kCreateNew,
       ERROR_INVALID_NAME},
      {"truncate without write access", existing, GENERIC_READ, Disposition::kTruncateExisting,
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<File> opened = open_file(c.path, c.access, kShareAll, c.disposition);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, c.code);
  }
}

// A FIFO under a file's name would hold an open for good, and a device read for ever: both
// are refused at once, through every way the layer opens and rewrites files, and stay as
// they were.
TEST(OpenFileTest, FifosAndDevicesAreRefusedAtOnce) {
  TestFolder folder;
  const std::filesystem::path fifo = folder / "plan.dwg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO can block until its other end is opened, hence the bounded child. `failed` is
  // raised before each case and returned as its number: 1 to 12 open the FIFO, 13 reads it, 14 to
  // 26 do the same with /dev/zero, and 27 rewrites the FIFO. So 18 is /dev/zero opened with
  // GENERIC_WRITE and kOpenExisting.
  const int code = testkit::RunInBoundedChild([&] {
    int failed = 0;
    for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero")}) {
      for (std::uint32_t access : {GENERIC_READ, GENERIC_WRITE, kReadWrite})
        for (Disposition disposition :
             {Disposition::kOpenExisting, Disposition::kOpenAlways, Disposition::kCreateAlways,
              Disposition::kTruncateExisting}) {
          ++failed;
          Result<File> opened = open_file(path, access, kShareAll, disposition);
          // kTruncateExisting without GENERIC_WRITE is a wrong call in itself, so its result is
          // not checked here; it still must not hang.
          if (disposition != Disposition::kTruncateExisting || (access & GENERIC_WRITE))
            if (opened.ok() || opened.error().code != ERROR_ACCESS_DENIED)
              return failed;
        }
      ++failed;
      Result<std::string> read = read_whole_file(path);
      if (read.ok() || read.error().code != ERROR_ACCESS_DENIED)
        return failed;
    }
    ++failed;
    Result<void> rewritten = write_whole_file_atomically(fifo, "new");
    if (rewritten.ok() || rewritten.error().code != ERROR_ACCESS_DENIED)
      return failed;
    return 0;
  });
  EXPECT_EQ(code, 0) << "the case that failed, or that hung (-1)";
  struct stat st {};
  // A rewrite that renamed a regular file over the FIFO would show here.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(FileTest, ReadsWritesSeeksAndHonoursItsAccess) {
  TestFolder folder;
  std::filesystem::path path = folder / "rw.dat";
  Result<File> created = open_file(path, GENERIC_WRITE, 0, Disposition::kCreateNew);
  ASSERT_TRUE(created.ok());
  File writer = std::move(created).value();
  ASSERT_TRUE(writer.write("hello world", 11).ok());
  char buffer[8];
  Result<std::size_t> denied = writer.read(buffer, sizeof buffer);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().code, ERROR_ACCESS_DENIED);
  writer.close();

  Result<File> appended = open_file(path, kReadWrite, 0, Disposition::kOpenAlways);
  ASSERT_TRUE(appended.ok());
  File file = std::move(appended).value();
  // The reopened file keeps its 11 bytes and starts at position 0, so appending needs this seek;
  // without it '!' would overwrite the 'h'.
  ASSERT_EQ(file.seek(0, SeekFrom::kEnd).value(), 11u);
  ASSERT_TRUE(file.write("!", 1).ok());
  EXPECT_EQ(file.size().value(), 12u);
  ASSERT_EQ(file.seek(6, SeekFrom::kBegin).value(), 6u);
  // Asks for 8 bytes where 6 are left, from position 6 of 12: a short read is no error, and the
  // read after it gives 0.
  Result<std::size_t> n = file.read(buffer, sizeof buffer);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buffer, n.value()), "world!");
  EXPECT_EQ(file.read(buffer, sizeof buffer).value(), 0u);
  ASSERT_TRUE(file.resize(5).ok());
  ASSERT_TRUE(file.sync().ok());
  EXPECT_EQ(read_test_file(path), "hello");
}

TEST(FileTest, CreateAlwaysTruncatesAnExistingFile) {
  TestFolder folder;
  std::filesystem::path path = folder / "again.dat";
  write_test_file(path, "old content");
  Result<File> opened = open_file(path, GENERIC_WRITE, 0, Disposition::kCreateAlways);
  ASSERT_TRUE(opened.ok());
  // Shorter than the old text: without the truncation the file would read "new content".
  ASSERT_TRUE(opened.value().write("new", 3).ok());
  opened.value().close();
  EXPECT_EQ(read_test_file(path), "new");
}

}  // namespace
}  // namespace platform::fs

/*
 * Checks that deleting, copying and moving refuse what Windows refuses, with its codes, and that a
 * refusal leaves the files as they were. A test builds its files in a TestFolder, often keeps one
 * open through hold() to provoke a sharing conflict, and compares the result through code_of().
 * Moves are tried both within one file system and, where a second one exists, across two.
 */
#include "platform/fs/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/file_info.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// A second file system for moves that must copy; tmpfs on Debian.
constexpr const char* kOtherFileSystemBase = "/dev/shm";

// The returned File carries the share locks, so the caller has to keep it in a variable: a dropped
// one closes at once and the conflict under test is gone. Throws because gtest's ASSERT macros
// work only in functions returning void; gtest reports the exception as a failure of the test.
File hold(const std::filesystem::path& path, std::uint32_t access, std::uint32_t share) {
  Result<File> opened = open_file(path, access, share, Disposition::kOpenExisting);
  if (!opened.ok())
    throw std::runtime_error("cannot hold " + path.native());
  return std::move(opened).value();
}

// 0 stands for success, so one EXPECT_EQ checks both that a call failed and with which code.
int code_of(const Result<void>& result) {
  return result.ok() ? 0 : result.error().code;
}

// Counts direct entries only, hidden names included, so a temporary file left beside the target
// shows up as one too many.
std::size_t entry_count(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

// Compares device numbers. It is also false when either stat fails, and then the move test below
// goes on instead of being skipped.
bool same_file_system(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

TEST(DeleteFileTest, RefusesWhatWindowsRefuses) {
  TestFolder folder;
  std::filesystem::path read_only = folder / "ro.txt";
  write_test_file(read_only, "x");
  ASSERT_TRUE(set_read_only(read_only, true).ok());
  std::filesystem::path held = folder / "held.txt";
  write_test_file(held, "x");
  // Shares read and write but not delete, and that alone makes delete_file(held) fail. Declared
  // after `folder`, so it closes before the folder object is destroyed.
  File holder = hold(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);

  EXPECT_EQ(code_of(delete_file(folder / "none.txt")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(code_of(delete_file(folder / "none" / "a.txt")), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(code_of(delete_file(read_only)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(code_of(delete_file(folder.path())), ERROR_ACCESS_DENIED);
  EXPECT_EQ(code_of(delete_file(held)), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(std::filesystem::exists(read_only));
  EXPECT_TRUE(std::filesystem::exists(held));
}

TEST(DeleteFileTest, DeletesAFileOpenWithDeleteSharing) {
  TestFolder folder;
  std::filesystem::path path = folder / "open.txt";
  write_test_file(path, "x");
  File holder = hold(path, GENERIC_READ, kShareAll);
  EXPECT_TRUE(delete_file(path).ok());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RemoveFolderTest, RemovesOnlyEmptyFolders) {
  TestFolder folder;
  std::filesystem::create_directories(folder / "full" / "sub");
  write_test_file(folder / "file.txt", "x");
  EXPECT_EQ(code_of(remove_folder(folder / "full")), ERROR_DIR_NOT_EMPTY);
  EXPECT_EQ(code_of(remove_folder(folder / "file.txt")), ERROR_DIRECTORY);
  EXPECT_EQ(code_of(remove_folder(folder / "none")), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(remove_folder(folder / "full" / "sub").ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "full" / "sub"));
}

TEST(CopyFileTest, CopiesDataReadOnlyAttributeAndTime) {
  TestFolder folder;
  std::filesystem::path from = folder / "from.txt";
  write_test_file(from, "content");
  ASSERT_TRUE(set_last_write_time_text(from, "2020-02-29 08:09:10").ok());
  ASSERT_TRUE(set_read_only(from, true).ok());
  std::filesystem::path to = folder / "to.txt";
  ASSERT_TRUE(copy_file(from, to, true).ok());
  EXPECT_EQ(read_test_file(to), "content");
  EXPECT_TRUE(is_read_only(to));
  EXPECT_EQ(last_write_time_text(to).value(), last_write_time_text(from).value());
  EXPECT_EQ(entry_count(folder.path()), 2u) << "no temporary file left behind";
}

TEST(CopyFileTest, ReplacesOnlyWhatMayBeReplaced) {
  TestFolder folder;
  std::filesystem::path from = folder / "from.txt";
  write_test_file(from, "new");
  std::filesystem::path plain = folder / "plain.txt";
  std::filesystem::path read_only = folder / "ro.txt";
  std::filesystem::path held = folder / "held.txt";
  for (const auto& path : {plain, read_only, held})
    write_test_file(path, "old");
  ASSERT_TRUE(set_read_only(read_only, true).ok());
  // Even a holder that shares everything blocks the replacement: an open target is refused
  // whatever it shares.
  File holder = hold(held, GENERIC_READ, kShareAll);

  EXPECT_EQ(code_of(copy_file(from, plain, true)), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_test_file(plain), "old");
  EXPECT_EQ(code_of(copy_file(from, read_only, false)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_test_file(read_only), "old");
  EXPECT_EQ(code_of(copy_file(from, held, false)), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_test_file(held), "old");
  // Source and target are one file, which the copy itself needs open for reading; the refusal must
  // come before the content is touched.
  EXPECT_EQ(code_of(copy_file(from, from, false)), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_test_file(from), "new");
  EXPECT_EQ(code_of(copy_file(folder / "none", plain, false)), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(code_of(copy_file(from, folder / "none" / "x.txt", false)), ERROR_PATH_NOT_FOUND);

  // Comes last because the checks above need the old text in `plain`.
  EXPECT_TRUE(copy_file(from, plain, false).ok());
  EXPECT_EQ(read_test_file(plain), "new");
}

TEST(CopyFileTest, SourceHeldWithoutReadSharingCannotBeCopied) {
  TestFolder folder;
  std::filesystem::path from = folder / "from.txt";
  write_test_file(from, "x");
  // The copy opens its source for reading and shares read and write, which suits this writer; the
  // conflict comes only from the holder not sharing read.
  File holder = hold(from, GENERIC_WRITE, FILE_SHARE_WRITE);
  EXPECT_EQ(code_of(copy_file(from, folder / "to.txt", false)), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(std::filesystem::exists(folder / "to.txt"));
}

TEST(MoveFileTest, NeverReplacesAnExistingTarget) {
  TestFolder folder;
  std::filesystem::path from = folder / "a.txt";
  std::filesystem::path to = folder / "b.txt";
  write_test_file(from, "a");
  write_test_file(to, "b");
  std::filesystem::create_directory(folder / "dir");
  Result<void> moved = move_file(from, to);
  EXPECT_EQ(code_of(moved), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(code_of(move_file(from, folder / "dir")), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read_test_file(from), "a");
  EXPECT_EQ(read_test_file(to), "b");
}

TEST(MoveFileTest, MovesReadOnlyFileAndKeepsItReadOnly) {
  TestFolder folder;
  std::filesystem::path from = folder / "ro.txt";
  write_test_file(from, "a");
  ASSERT_TRUE(set_read_only(from, true).ok());
  std::filesystem::path to = folder / "renamed.txt";
  // A move takes the file itself to a new name and leaves its data alone, so the attribute that
  // makes delete_file refuse does not stop it.
  ASSERT_TRUE(move_file(from, to).ok());
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_TRUE(is_read_only(to));
}

TEST(MoveFileTest, RefusesHeldFilesAndBadNames) {
  TestFolder folder;
  std::filesystem::create_directories(folder / "tree" / "sub");
  // Two levels down, so moving `tree` is refused only if the search for holders goes below its
  // direct entries.
  std::filesystem::path inner = folder / "tree" / "sub" / "held.txt";
  write_test_file(inner, "x");
  File holder = hold(inner, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(code_of(move_file(inner, folder / "out.txt")), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(code_of(move_file(folder / "tree", folder / "moved")), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(std::filesystem::exists(inner));
  EXPECT_EQ(code_of(move_file(folder / "none", folder / "x")), ERROR_FILE_NOT_FOUND);
  // From here on no open is in the way, so the next refusal can come only from the name: '|' is
  // legal on Linux but not on Windows. That refusal must leave `inner` in place, which the move of
  // the whole tree then shows.
  holder.close();
  EXPECT_EQ(code_of(move_file(inner, folder / "a|b.txt")), ERROR_INVALID_NAME);
  EXPECT_TRUE(move_file(folder / "tree", folder / "moved").ok());
  EXPECT_EQ(read_test_file(folder / "moved" / "sub" / "held.txt"), "x");
}

TEST(MoveFileTest, CopiesAcrossFileSystemsWithoutLoss) {
  TestFolder here;
  TestFolder there(kOtherFileSystemBase);
  if (same_file_system(here.path(), there.path()))
    GTEST_SKIP() << "no second file system";
  std::filesystem::path file = here / "file.txt";
  write_test_file(file, "file data");
  ASSERT_TRUE(set_last_write_time_text(file, "2019-01-02 03:04:05").ok());
  // The move ends by deleting its source, which is read-only here, a state in which delete_file
  // refuses.
  ASSERT_TRUE(set_read_only(file, true).ok());
  std::filesystem::create_directories(here / "tree" / "sub");
  write_test_file(here / "tree" / "sub" / "inner.txt", "inner");
  // The link text is relative to the folder of the link, so it resolves in the moved tree too. The
  // move must recreate the link with this text rather than copy the file it points to.
  std::filesystem::create_symlink("sub/inner.txt", here / "tree" / "link");

  ASSERT_TRUE(move_file(file, there / "file.txt").ok());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(read_test_file(there / "file.txt"), "file data");
  EXPECT_TRUE(is_read_only(there / "file.txt"));
  EXPECT_EQ(last_write_time_text(there / "file.txt").value(), "2019-01-02 03:04:05");

  ASSERT_TRUE(move_file(here / "tree", there / "tree").ok());
  EXPECT_FALSE(std::filesystem::exists(here / "tree"));
  EXPECT_EQ(read_test_file(there / "tree" / "sub" / "inner.txt"), "inner");
  EXPECT_EQ(std::filesystem::read_symlink(there / "tree" / "link"), "sub/inner.txt");
  EXPECT_EQ(entry_count(there.path()), 2u) << "no temporary copy left behind";

  write_test_file(here / "again.txt", "again");
  EXPECT_EQ(code_of(move_file(here / "again.txt", there / "file.txt")), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read_test_file(there / "file.txt"), "file data");
  EXPECT_TRUE(std::filesystem::exists(here / "again.txt"));
}

}  // namespace
}  // namespace platform::fs

/*
 * These tests write and read whole files through the layer and compare the results with what is on
 * disk. They cover new and replaced targets, kept permission bits, refused writes and a read that
 * takes several blocks. Files are set up and checked partly by direct access, so that a fault in
 * the layer cannot hide itself. Counting the folder's entries shows whether a write left a
 * temporary file behind.
 */
#include "platform/fs/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// Counts direct entries without descending into subfolders; a leftover temporary file raises the
// result by one.
std::size_t entry_count(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

TEST(WholeFileTest, WritesReplacesAndKeepsPermissions) {
  TestFolder folder;
  std::filesystem::path path = folder / "settings.ini";
  // The explicit length carries the string past its embedded NUL: 16 bytes written out and the
  // literal's closing NUL make 17.
  std::string bytes("[S]\r\nK=\xD6\xD0\r\n\0tail", 17);
  ASSERT_TRUE(write_whole_file_atomically(path, bytes).ok());
  EXPECT_EQ(read_whole_file(path).value(), bytes);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(write_whole_file_atomically(path, "short").ok());
  EXPECT_EQ(read_whole_file(path).value(), "short");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entry_count(folder.path()), 1u) << "no temporary file left behind";
}

TEST(WholeFileTest, RefusesReadOnlyAndHeldTargets) {
  TestFolder folder;
  std::filesystem::path read_only = folder / "ro.ini";
  std::filesystem::path held = folder / "held.ini";
  write_test_file(read_only, "old");
  write_test_file(held, "old");
  ASSERT_TRUE(set_read_only(read_only, true).ok());
  // The holder shares reading but not writing, so the claim for write access must fail. It has to
  // stay open across the write below, since its share locks end when the description is closed.
  Result<File> holder = open_file(held, GENERIC_READ, FILE_SHARE_READ, Disposition::kOpenExisting);
  ASSERT_TRUE(holder.ok());

  Result<void> denied = write_whole_file_atomically(read_only, "new");
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().code, ERROR_ACCESS_DENIED);
  Result<void> shared = write_whole_file_atomically(held, "new");
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.error().code, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_test_file(read_only), "old");
  EXPECT_EQ(read_test_file(held), "old");
  EXPECT_EQ(entry_count(folder.path()), 2u);

  // With no target to claim, the write goes on to the rewrite, and the missing folder is reported
  // from there.
  Result<void> no_folder = write_whole_file_atomically(folder / "none" / "a.ini", "x");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(read_whole_file(folder / "none.ini").error().code, ERROR_FILE_NOT_FOUND);
}

TEST(WholeFileTest, ReadsFilesLargerThanOneBlock) {
  TestFolder folder;
  std::filesystem::path path = folder / "big.bin";
  // This is 204,803 bytes: three full blocks of 65,536 and a rest of 8,195, so the read has to
  // join blocks and trim the last one.
  std::string bytes(200 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7);
  write_test_file(path, bytes);
  EXPECT_EQ(read_whole_file(path).value(), bytes);
}

}  // namespace
}  // namespace platform::fs

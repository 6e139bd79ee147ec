/*
 * Checks the attribute calls against real files in a temporary folder. The tests set the attribute
 * through the Windows-style calls and read the result back both through them and through stat(),
 * so that the mode bits on disk are covered as well as the reported values. Refusals are checked
 * by their exact error code.
 */
#include "platform/fs/attributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

TEST(FileAttributesTest, ReportsWindowsValues) {
  TestFolder folder;
  std::filesystem::path file = folder / "a.txt";
  write_test_file(file, "a");
  EXPECT_EQ(get_file_attributes(file).value(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(get_file_attributes(folder.path()).value(), FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(set_file_attributes(file, FILE_ATTRIBUTE_READONLY).ok());
  EXPECT_EQ(get_file_attributes(file).value(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(is_read_only(file));
  // Only the last part of the path is missing here; its folder exists, which is what selects
  // ERROR_FILE_NOT_FOUND.
  Result<std::uint32_t> missing = get_file_attributes(folder / "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
}

TEST(FileAttributesTest, ReadOnlyClearsEveryWriteBitAndClearingRestoresTheOwners) {
  TestFolder folder;
  std::filesystem::path file = folder / "shared.txt";
  write_test_file(file, "a");
  // 0664 has a group write bit to lose: clearing only the owner's bit would give 0464 instead of
  // 0444, and bringing back the old mode would give 0664 instead of 0644.
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  ASSERT_TRUE(set_read_only(file, true).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "nobody may write, as on Windows";
  ASSERT_TRUE(set_read_only(file, false).ok());
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(is_read_only(file));
}

TEST(FileAttributesTest, FolderCannotBeMadeReadOnly) {
  TestFolder folder;
  Result<void> set = set_read_only(folder.path(), true);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().code, ERROR_INVALID_PARAMETER);
  // Clearing is accepted on a folder and changes nothing, so a caller may clear without asking
  // what the path is.
  EXPECT_TRUE(set_read_only(folder.path(), false).ok());
  EXPECT_FALSE(is_read_only(folder.path()));
}

// The attribute of a link is the link's own, which cannot be set: the file it leads to
// keeps its mode whichever way the link is asked.
TEST(FileAttributesTest, ALinkIsNeverFollowed) {
  TestFolder folder;
  const std::filesystem::path target = folder / "elsewhere.txt";
  write_test_file(target, "a");
  // Starts read-only so that following the link on the clearing pass would show as 0644.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  const std::filesystem::path link = folder / "copy.txt";
  std::filesystem::create_symlink(target, link);
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only);
    Result<void> set = set_read_only(link, read_only);
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().code, ERROR_ACCESS_DENIED);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
  }
}

}  // namespace
}  // namespace platform::fs

/*
 * These tests run the temporary-name maker against real folders that vanish at the end of each
 * test. They check the shape of the names, that the file exists and is empty on return, and which
 * error comes back when no file can be made. The names start at a random number, so a helper
 * checks the pattern rather than an exact name.
 */
#include "platform/fs/temp_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// True for "<prefix><1 to 4 upper-case hex digits>.tmp".
bool is_temp_name(const std::filesystem::path& path, const std::string& prefix) {
  std::string name = path.filename().native();
  const std::string suffix = ".tmp";
  // The 1 stands for at least one digit and keeps the length computed for the digits from wrapping
  // below zero: with "DCM" the shortest name that passes is eight characters, as in "DCM1.tmp".
  if (name.size() < prefix.size() + 1 + suffix.size() || name.rfind(prefix, 0) != 0)
    return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  std::string hex = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return hex.size() <= 4 && hex.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(MakeTempFileTest, NamesLikeGetTempFileNameAndReservesTheName) {
  TestFolder folder;
  std::set<std::filesystem::path> made;
  constexpr int kNameCount = 20;
  for (int i = 0; i < kNameCount; ++i) {
    Result<std::filesystem::path> path = make_temp_file(folder.path(), "DCMxyz");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value().parent_path(), folder.path());
    EXPECT_TRUE(is_temp_name(path.value(), "DCM")) << path.value();
    EXPECT_TRUE(std::filesystem::is_regular_file(path.value()));
    EXPECT_EQ(std::filesystem::file_size(path.value()), 0u);
    made.insert(path.value());
  }
  // The set drops duplicates, so it reaches 20 only when no name came back twice.
  EXPECT_EQ(made.size(), static_cast<std::size_t>(kNameCount));
}

TEST(MakeTempFileTest, PrefixKeepsThreeCharactersNotBytes) {
  TestFolder folder;
  // Each of these characters takes three bytes in UTF-8: a cut after three bytes would keep one of
  // them, while the expected prefix is nine bytes long.
  Result<std::filesystem::path> chinese = make_temp_file(folder.path(), "图纸文件");
  ASSERT_TRUE(chinese.ok());
  EXPECT_TRUE(is_temp_name(chinese.value(), "图纸文")) << chinese.value();
  Result<std::filesystem::path> short_prefix = make_temp_file(folder.path(), "D");
  ASSERT_TRUE(short_prefix.ok());
  EXPECT_TRUE(is_temp_name(short_prefix.value(), "D")) << short_prefix.value();
}

TEST(MakeTempFileTest, ReportsMissingFolderAndBadPrefix) {
  TestFolder folder;
  Result<std::filesystem::path> missing = make_temp_file(folder / "none", "DCM");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ERROR_PATH_NOT_FOUND);
  // The slash is the second of three characters, so it survives the cut of the prefix and reaches
  // the name check.
  Result<std::filesystem::path> bad = make_temp_file(folder.path(), "a/b");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, ERROR_INVALID_NAME);
}

}  // namespace
}  // namespace platform::fs

/*
 * Checks that move_to_recycle_folder keeps deleted items whole under unique names, records them in
 * the index and refuses a file that is held open. The tests create items in a TestFolder, recycle
 * them and look at the returned path, the content there and the place they left. The order of the
 * moves matters: it decides which item gets the plain name and which index line is whose.
 */
#include "platform/fs/recycle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// getline drops the LF that ends each entry, so the result has one string per recycled item, in
// the order of the moves.
std::vector<std::string> index_lines() {
  std::istringstream index(read_test_file(recycle_folder() / kRecycleIndexName));
  std::vector<std::string> lines;
  for (std::string line; std::getline(index, line);)
    lines.push_back(line);
  return lines;
}

TEST(RecycleTest, FolderLiesUnderDriveCForTheUser) {
  TestFolder folder;
  EXPECT_EQ(recycle_folder(), folder.path() / "root" / "c" / "$Recycle.Bin" / "tester");
}

TEST(RecycleTest, KeepsEveryItemUnderAUniqueNameAndIndexesIt) {
  TestFolder folder;
  std::filesystem::create_directories(folder / "a");
  std::filesystem::create_directories(folder / "b" / "tree" / "sub");
  write_test_file(folder / "a" / "plan.dwg", "first");
  write_test_file(folder / "b" / "plan.dwg", "second");
  write_test_file(folder / "b" / "tree" / "sub" / "x.txt", "inner");
  write_test_file(folder / "recycled.txt", "a user file of the index's name");
  ASSERT_TRUE(set_read_only(folder / "b" / "plan.dwg", true).ok());

  // Goes first and so takes the plain name; the second plan.dwg finds it taken and moves on to
  // number 2.
  Result<std::filesystem::path> first = move_to_recycle_folder(folder / "a" / "plan.dwg");
  Result<std::filesystem::path> second = move_to_recycle_folder(folder / "b" / "plan.dwg");
  Result<std::filesystem::path> tree = move_to_recycle_folder(folder / "b" / "tree");
  Result<std::filesystem::path> namesake = move_to_recycle_folder(folder / "recycled.txt");
  ASSERT_TRUE(first.ok() && second.ok() && tree.ok() && namesake.ok());

  EXPECT_EQ(first.value(), recycle_folder() / "plan.dwg");
  EXPECT_EQ(second.value(), recycle_folder() / "plan (2).dwg");
  EXPECT_EQ(read_test_file(first.value()), "first");
  EXPECT_EQ(read_test_file(second.value()), "second");
  EXPECT_TRUE(is_read_only(second.value()));
  EXPECT_EQ(read_test_file(tree.value() / "sub" / "x.txt"), "inner");
  // The index is created before any item moves in, so a user's file of that name always finds it
  // taken.
  EXPECT_EQ(namesake.value(), recycle_folder() / "recycled (2).txt");
  EXPECT_EQ(read_test_file(namesake.value()), "a user file of the index's name");
  EXPECT_FALSE(std::filesystem::exists(folder / "a" / "plan.dwg"));
  EXPECT_FALSE(std::filesystem::exists(folder / "b" / "tree"));

  std::vector<std::string> lines = index_lines();
  ASSERT_EQ(lines.size(), 4u);
  // Compares only up to the second TAB, because the time of the delete after it changes with each
  // run.
  EXPECT_EQ(lines[1].rfind("plan (2).dwg\t" + (folder / "b" / "plan.dwg").native() + "\t", 0), 0u)
      << lines[1];
}

TEST(RecycleTest, HeldFileStaysWhereItIs) {
  TestFolder folder;
  std::filesystem::path path = folder / "open.dwg";
  write_test_file(path, "x");
  // Shares reading but not deleting, and must stay open during the move, since this handle is what
  // blocks it.
  Result<File> holder = open_file(path, GENERIC_READ, FILE_SHARE_READ, Disposition::kOpenExisting);
  ASSERT_TRUE(holder.ok());
  Result<std::filesystem::path> recycled = move_to_recycle_folder(path);
  ASSERT_FALSE(recycled.ok());
  EXPECT_EQ(recycled.error().code, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_test_file(path), "x");
  // A missing path fails at the lstat, before the recycle folder or its index is touched.
  EXPECT_EQ(move_to_recycle_folder(folder / "none").error().code, ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace platform::fs

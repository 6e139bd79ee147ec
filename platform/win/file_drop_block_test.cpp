#include "platform/win/file_drop_block.h"

#include <gtest/gtest.h>

#include "platform/win/clipboard.h"

namespace platform::win {
namespace {

// The block's bytes as a copying program writes them, and the paths read back whole.
TEST(FileDropBlockTest, TheListReadsBackAsItsPathsInOrder) {
  const std::string empty = file_drop_block({});
  EXPECT_EQ(empty, std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\0\0", 22));
  const std::string one = file_drop_block({"/a"});
  EXPECT_EQ(one.substr(kDropFilesHeaderBytes), std::string("/\0a\0\0\0\0\0", 8));

  const std::vector<std::string> paths = {"/项目/总图 A3.dwg", "/b c", "/😀.pdf"};
  auto read = drag_query_files(file_drop_block(paths));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), paths);
  read = drag_query_files(empty);
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read.value().empty());
}

}  // namespace
}  // namespace platform::win

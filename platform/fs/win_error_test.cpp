/*
 * These tests pin the message texts, the errno mapping and the two places where building an error
 * from errno goes beyond the plain mapping. Those are the split of ENOENT by parent folder and the
 * strerror text for an errno without a counterpart.
 */
#include "platform/fs/win_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/fs/test_folder.h"

namespace platform::fs {
namespace {

TEST(SystemMessageTest, CommonErrorsHaveTheirChineseTexts) {
  struct Case {
    int code;
    const char* text;
  };
  // The codes are written as plain numbers, not enum names, so a changed enum value fails here as
  // well.
  const Case cases[] = {
      {2, "系统找不到指定的文件。"},
      {3, "系统找不到指定的路径。"},
      {5, "拒绝访问。"},
      {32, "另一个程序正在使用此文件，进程无法访问。"},
      {39, "磁盘已满。"},
      {80, "文件存在。"},
      {112, "磁盘空间不足。"},
      {123, "文件名、目录名或卷标语法不正确。"},
      {145, "目录不是空的。"},
      {183, "当文件已存在时，无法创建该文件。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(system_message(c.code), c.text);
  }
  EXPECT_EQ(system_message(99999), "");
}

TEST(WindowsCodeFromErrnoTest, MapsFileErrorsToWindowsCodes) {
  struct Case {
    int err;
    int code;
  };
  // EOWNERDEAD has no case in the switch and so exercises its default branch.
  const Case cases[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND},   {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},    {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},    {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},        {EEXIST, ERROR_FILE_EXISTS},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EXDEV, ERROR_NOT_SAME_DEVICE},   {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EOWNERDEAD, ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(windows_code_from_errno(c.err), c.code);
  }
}

TEST(ErrorFromErrnoTest, TellsMissingFileFromMissingFolder) {
  TestFolder folder;
  // The parent folder exists here, so the code stays at file not found; in the second call
  // "no-folder" was never created, which turns the same errno into path not found.
  Error file = error_from_errno(ENOENT, folder / "missing.txt");
  EXPECT_EQ(file.code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(file.message, "系统找不到指定的文件。");
  Error path = error_from_errno(ENOENT, folder.path() / "no-folder" / "missing.txt");
  EXPECT_EQ(path.code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(path.message, "系统找不到指定的路径。");
}

TEST(ErrorFromErrnoTest, UnmappedErrnoKeepsItsOwnWords) {
  Error error = error_from_errno(EOWNERDEAD, "/x");
  EXPECT_EQ(error.code, ERROR_GEN_FAILURE);
  EXPECT_FALSE(error.message.empty());
  // The table does have a text for the generic code, so this fails if that text replaces the
  // errno's own.
  EXPECT_NE(error.message, system_message(ERROR_GEN_FAILURE));
}

}  // namespace
}  // namespace platform::fs

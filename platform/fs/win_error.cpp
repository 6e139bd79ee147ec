/*
 * Turns errno values into Windows codes and attaches the Chinese system text to them. One table
 * holds the texts and one switch holds the mapping; both error builders draw on the table. A
 * caller that already knows the Windows code uses the plain builder, while one with a failed
 * system call passes errno and the path, which is needed to tell a missing file from a missing
 * folder. There is no shared mutable state.
 */
#include "platform/fs/win_error.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform::fs {
namespace {

struct MessageEntry {
  int code;
  const char* text;
};

// Texts as zh-CN Windows words them.
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "操作成功完成。"},
    {ERROR_FILE_NOT_FOUND, "系统找不到指定的文件。"},
    {ERROR_PATH_NOT_FOUND, "系统找不到指定的路径。"},
    {ERROR_TOO_MANY_OPEN_FILES, "系统无法打开文件。"},
    {ERROR_ACCESS_DENIED, "拒绝访问。"},
    {ERROR_INVALID_HANDLE, "句柄无效。"},
    {ERROR_NOT_ENOUGH_MEMORY, "存储空间不足，无法处理此命令。"},
    {ERROR_NOT_SAME_DEVICE, "系统无法将文件移到不同的磁盘驱动器。"},
    {ERROR_WRITE_PROTECT, "介质受写入保护。"},
    {ERROR_GEN_FAILURE, "连到系统上的设备没有发挥作用。"},
    {ERROR_SHARING_VIOLATION, "另一个程序正在使用此文件，进程无法访问。"},
    {ERROR_HANDLE_DISK_FULL, "磁盘已满。"},
    {ERROR_FILE_EXISTS, "文件存在。"},
    {ERROR_INVALID_PARAMETER, "参数错误。"},
    {ERROR_DISK_FULL, "磁盘空间不足。"},
    {ERROR_INVALID_NAME, "文件名、目录名或卷标语法不正确。"},
    {ERROR_DIR_NOT_EMPTY, "目录不是空的。"},
    {ERROR_ALREADY_EXISTS, "当文件已存在时，无法创建该文件。"},
    {ERROR_FILENAME_EXCED_RANGE, "文件名或扩展名太长。"},
    {ERROR_DIRECTORY, "目录名称无效。"},
    {ERROR_IO_DEVICE, "由于 I/O 设备错误，无法运行此项请求。"},
};

}  // namespace

// A linear scan of the table. The empty result for an unlisted code matters to error_from_errno,
// which takes it as the sign to use strerror.
std::string system_message(int code) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.code == code)
      return entry.text;
  }
  return {};
}

// Several errno values fold into one code, so the original cannot be recovered from the result.
// ENOENT is taken as a missing file because no path is at hand here.
int windows_code_from_errno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return ERROR_SHARING_VIOLATION;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EIO:
      return ERROR_IO_DEVICE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// A generic failure keeps its table text here, unlike in error_from_errno, and an unlisted code
// gets an empty message.
Error windows_error(int code) {
  return Error{ErrorDomain::kWindows, code, system_message(code)};
}

Error error_from_errno(int err, const std::filesystem::path& path) {
  int code = windows_code_from_errno(err);
  // ENOENT does not say which part of the path is missing, so the parent is looked up after the
  // failure. For "/a/b.txt" the code is 3 when "/a" is no folder and 2 when it is. A bare file
  // name has an empty parent and stays at 2. The error_code overload keeps a failed lookup from
  // throwing; it counts as a missing folder.
  if (err == ENOENT) {
    std::error_code ec;
    std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
      code = ERROR_PATH_NOT_FOUND;
  }
  // An errno without a Windows counterpart keeps its own words.
  std::string message = code == ERROR_GEN_FAILURE ? std::string() : system_message(code);
  // Reached with an empty message for the generic code, which was blanked above, so the caller
  // still learns the actual errno text.
  if (message.empty())
    message = std::strerror(err);
  return Error{ErrorDomain::kWindows, code, message};
}

}  // namespace platform::fs

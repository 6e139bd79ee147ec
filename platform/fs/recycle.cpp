#include "platform/fs/recycle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/fs/file_info.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// Numbered names tried after the plain one before giving up.
constexpr int kRecycleNameAttemptCount = 10000;

std::filesystem::path numbered_name(const std::filesystem::path& name, int number) {
  if (number < 2)
    return name;
  std::string stem = name.stem().native();
  std::string extension = name.extension().native();
  return stem + " (" + std::to_string(number) + ")" + extension;
}

std::string now_text() {
  time_t now = ::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::size_t length = std::strftime(text, sizeof text, kFileTimeFormat, &local);
  return std::string(text, length);
}

// Opens the index, made when missing. Made before any item moves in, so that a deleted
// file of the same name gets a numbered name instead of being taken for the index.
int open_index(const std::filesystem::path& folder) {
  std::filesystem::path index = folder / kRecycleIndexName;
  return ::open(index.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

void append_index_line(int fd, const std::string& line) {
  // One write: O_APPEND keeps concurrent lines whole.
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;  // the item moved in already: a lost line only loses its origin
}

}  // namespace

std::filesystem::path recycle_folder() {
  return drive_folder('c') / "$Recycle.Bin" / user_name();
}

Result<std::filesystem::path> move_to_recycle_folder(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  std::filesystem::path folder = recycle_folder();
  if (!ensure_folder(folder))
    return windows_error(ERROR_PATH_NOT_FOUND);
  int index_fd = open_index(folder);
  if (index_fd < 0)
    return error_from_errno(errno, folder / kRecycleIndexName);
  struct IndexCloser {
    int fd;
    ~IndexCloser() { ::close(fd); }
  } index_closer{index_fd};
  std::filesystem::path name = path.filename();
  if (name.empty())
    name = path.parent_path().filename();
  std::error_code ec;
  std::filesystem::path original = std::filesystem::absolute(path, ec);
  for (int number = 1; number <= kRecycleNameAttemptCount; ++number) {
    std::filesystem::path target = folder / numbered_name(name, number);
    Result<void> moved = move_file(path, target);
    if (moved.ok()) {
      append_index_line(index_fd, target.filename().native() + "\t" + original.native() + "\t" +
                                      now_text() + "\n");
      return target;
    }
    if (moved.error().code != ERROR_ALREADY_EXISTS)
      return moved.error();
  }
  return windows_error(ERROR_FILE_EXISTS);
}

}  // namespace platform::fs

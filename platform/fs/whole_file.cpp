#include "platform/fs/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs/file.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"
#include "platform/fs/windows_name.h"

namespace platform::fs {
namespace {

// Block of a whole-file read.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  Result<File> file =
      open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, Disposition::kOpenExisting);
  if (!file.ok())
    return file.error();
  std::string bytes;
  for (;;) {
    std::size_t used = bytes.size();
    bytes.resize(used + kReadBlockBytes);
    Result<std::size_t> n = file.value().read(bytes.data() + used, kReadBlockBytes);
    if (!n.ok())
      return n.error();
    bytes.resize(used + n.value());
    if (n.value() == 0)
      return bytes;
  }
}

Result<void> write_whole_file_atomically(const std::filesystem::path& path,
                                         std::string_view bytes) {
  // The existing target is claimed for writing, sharing everything, and held until it is
  // replaced: the write then conflicts only with opens that refuse write sharing.
  File target;
  struct stat target_stat {};
  if (::stat(path.c_str(), &target_stat) == 0) {
    Result<File> claimed = open_file(path, GENERIC_WRITE, kShareAll, Disposition::kOpenExisting);
    if (!claimed.ok())
      return claimed.error();
    target = std::move(claimed).value();
  } else if (!has_valid_windows_name(path)) {
    return windows_error(ERROR_INVALID_NAME);
  }
  // The new file takes the target's permission bits (PendingFileOptions).
  return rewrite_file(path, bytes);
}

}  // namespace platform::fs

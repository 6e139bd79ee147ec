#include "platform/fs/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/fs/win_error.h"

namespace platform::fs::detail {
namespace {

// Attempts at a free temporary name before giving up; a clash is already unlikely.
constexpr int kTempNameAttemptCount = 100;
constexpr std::size_t kTempNameStemMaxBytes = 200;

}  // namespace

std::filesystem::path temp_name_beside(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".~%012llx",
                static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
  // Room for the dot and the suffix within the 255 bytes a name may have.
  std::string name = target.filename().native().substr(0, kTempNameStemMaxBytes);
  return target.parent_path() / ("." + name + suffix);
}

Result<PendingFile> PendingFile::create_beside(const std::filesystem::path& target) {
  for (int attempt = 0; attempt < kTempNameAttemptCount; ++attempt) {
    std::filesystem::path temp = temp_name_beside(target);
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
      return PendingFile(target, std::move(temp), fd);
    if (errno != EEXIST)
      return error_from_errno(errno, target);
  }
  return windows_error(ERROR_FILE_EXISTS);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)) {
  other.temp_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = std::exchange(other.fd_, -1);
    other.temp_.clear();
  }
  return *this;
}

PendingFile::~PendingFile() {
  discard();
}

void PendingFile::discard() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  if (!temp_.empty())
    ::unlink(temp_.c_str());
  temp_.clear();
}

Result<void> PendingFile::commit(bool replace) {
  if (::fsync(fd_) != 0)
    return error_from_errno(errno, target_);
  ::close(std::exchange(fd_, -1));
  if (replace) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
      return error_from_errno(errno, target_);
  } else {
    Result<void> renamed = rename_no_replace(temp_, target_);
    if (!renamed.ok()) {
      if (renamed.error().code == ERROR_ALREADY_EXISTS)
        return windows_error(ERROR_FILE_EXISTS);
      return renamed;
    }
  }
  temp_.clear();
  sync_parent_folder(target_);
  return Success{};
}

Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Success{};
  }
  int err = errno;
  if (err == EEXIST)
    return windows_error(ERROR_ALREADY_EXISTS);
  if (err != EINVAL && err != ENOSYS)
    return error_from_errno(err, to);
  // No RENAME_NOREPLACE here. A file: link refuses an existing name atomically.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0)
    return error_from_errno(errno, from);
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Success{};
    }
    if (errno == EEXIST)
      return windows_error(ERROR_ALREADY_EXISTS);
    if (errno == EXDEV)
      return windows_error(ERROR_NOT_SAME_DEVICE);
  }
  // A folder (or no hard links): test, then rename; the gap is the best this file
  // system offers.
  if (::lstat(to.c_str(), &st) == 0)
    return windows_error(ERROR_ALREADY_EXISTS);
  if (::rename(from.c_str(), to.c_str()) != 0)
    return error_from_errno(errno, to);
  return Success{};
}

void sync_parent_folder(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty())
    folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace platform::fs::detail

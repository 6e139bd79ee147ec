#include "platform/fs/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/fs/background_sync.h"
#include "platform/fs/copy_data.h"
#include "platform/fs/fd_io.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// Attempts at a free temporary name before giving up; a clash is already unlikely.
constexpr int kTempNameAttemptCount = 100;
constexpr std::size_t kTempNameStemMaxBytes = 200;
// A synced file hands its data to the disk in steps of this size while it is written, so
// that the sync before the rename waits only for the last step instead of the whole file.
constexpr off_t kWritebackStepBytes = 8 * 1024 * 1024;

std::atomic<PendingFileCommitHook> g_commit_hook{nullptr};

// Holds the writer's lock on a fresh temporary file: false when a sweep of abandoned files
// took it first (and has removed the name or is about to), so another name is needed.
bool lock_fresh_temp(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return errno != EWOULDBLOCK;  // a file system without flock: no sweep removes it either
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

}  // namespace

std::filesystem::path detail::temp_name_beside(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".~%012llx",
                static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
  // Room for the dot and the suffix within the 255 bytes a name may have.
  std::string name = target.filename().native().substr(0, kTempNameStemMaxBytes);
  return target.parent_path() / ("." + name + suffix);
}

namespace {

// Whether `name` is one that temp_name_beside gives: "." + a stem + ".~" + 12 hex digits,
// with the stem of `target_name` (cut as it cuts it) when that is given.
bool is_temp_name(const std::string& name, const std::string& target_name) {
  constexpr std::size_t kSuffixBytes = 2 + 12;
  if (name.size() < 1 + kSuffixBytes || name.front() != '.')
    return false;
  const std::string_view suffix = std::string_view(name).substr(name.size() - kSuffixBytes);
  if (!suffix.starts_with(".~"))
    return false;
  for (char c : suffix.substr(2)) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c)))
      return false;
  }
  const std::string_view stem = std::string_view(name).substr(1, name.size() - 1 - kSuffixBytes);
  return target_name.empty()
             ? !stem.empty()
             : stem == std::string_view(target_name).substr(0, kTempNameStemMaxBytes);
}

}  // namespace

std::size_t remove_abandoned_temp_files(const std::filesystem::path& folder,
                                        std::chrono::seconds min_age,
                                        const std::string& target_name) {
  std::size_t removed = 0;
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind_error;
    if (!std::filesystem::is_regular_file(it->symlink_status(kind_error)) ||
        !is_temp_name(it->path().filename().string(), target_name))
      continue;
    const auto written = it->last_write_time(kind_error);
    if (kind_error || now - written < min_age)
      continue;
    // Not blocking on a FIFO, not following a link: only a file a writer left is taken.
    UniqueFd fd(::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    // A live writer holds its lock until its rename; only a dead one's file is free.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    if (::unlink(it->path().c_str()) == 0)
      ++removed;
  }
  return removed;
}

Result<PendingFile> PendingFile::create_beside(const std::filesystem::path& target,
                                               const PendingFileOptions& options) {
  for (int attempt = 0; attempt < kTempNameAttemptCount; ++attempt) {
    std::filesystem::path temp = detail::temp_name_beside(target);
    UniqueFd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, options.new_file_mode));
    if (fd.valid()) {
      if (lock_fresh_temp(fd.get()))
        return PendingFile(target, std::move(temp), std::move(fd), options);
      continue;
    }
    if (errno != EEXIST)
      return error_from_errno(errno, target);
  }
  return windows_error(ERROR_FILE_EXISTS);
}

PendingFile::PendingFile(std::filesystem::path target, std::filesystem::path temp, UniqueFd fd,
                         const PendingFileOptions& options)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(std::move(fd)), options_(options) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::move(other.fd_)),
      options_(other.options_),
      buffer_(std::move(other.buffer_)),
      written_(std::exchange(other.written_, 0)),
      writeback_start_(std::exchange(other.writeback_start_, 0)),
      syncer_(std::move(other.syncer_)) {
  other.temp_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = std::move(other.fd_);
    options_ = other.options_;
    buffer_ = std::move(other.buffer_);
    written_ = std::exchange(other.written_, 0);
    writeback_start_ = std::exchange(other.writeback_start_, 0);
    syncer_ = std::move(other.syncer_);
    other.temp_.clear();
  }
  return *this;
}

PendingFile::~PendingFile() {
  discard();
}

void PendingFile::discard() {
  buffer_.clear();
  syncer_.reset();  // its sync in progress ends before the descriptor goes
  fd_.reset();
  if (!temp_.empty())
    ::unlink(temp_.c_str());
  temp_.clear();
}

Result<void> PendingFile::write(std::string_view bytes) {
  const std::size_t limit = options_.write_buffer_bytes;
  if (limit == 0 || (buffer_.empty() && bytes.size() >= limit))
    return write_through(bytes);
  if (buffer_.capacity() < limit)
    buffer_.reserve(limit);
  if (buffer_.size() + bytes.size() > limit)
    ATELION_RETURN_IF_ERROR(flush());
  if (bytes.size() >= limit)
    return write(bytes);
  buffer_.append(bytes);
  return Success{};
}

Result<void> PendingFile::flush() {
  if (buffer_.empty())
    return Success{};
  Result<void> written = write_through(buffer_);
  buffer_.clear();
  return written;
}

Result<void> PendingFile::write_through(std::string_view bytes) {
  if (int err = write_all(fd_.get(), bytes); err != 0)
    return error_from_errno(err, target_);
  written_ += static_cast<off_t>(bytes.size());
  if (options_.durability == Durability::kSynced &&
      written_ - writeback_start_ >= kWritebackStepBytes) {
    // Only a start of the disk writes, not a sync (commit's fsync is): a file system
    // without it loses nothing but the head start.
    (void)::sync_file_range(fd_.get(), writeback_start_, written_ - writeback_start_,
                            SYNC_FILE_RANGE_WRITE);
    writeback_start_ = written_;
    if (!syncer_)
      syncer_ = BackgroundSync::start(fd_.get());
    if (syncer_)
      syncer_->request();
  }
  return Success{};
}

Result<void> PendingFile::commit(bool replace) {
  ATELION_RETURN_IF_ERROR(flush());
  const bool synced = options_.durability == Durability::kSynced;
  struct stat old_info {};
  if (options_.keep_target_mode && ::stat(target_.c_str(), &old_info) == 0) {
    if (::fchmod(fd_.get(), old_info.st_mode & 07777) != 0)
      return error_from_errno(errno, target_);
    if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid())
      // Only root can give a file away; anyone else keeps the new file as their own.
      (void)!::fchown(fd_.get(), old_info.st_uid, old_info.st_gid);
  }
  if (syncer_) {
    const int err = syncer_->finish();
    syncer_.reset();
    if (err != 0)
      return error_from_errno(err, target_);  // the data did not reach the disk whole
  }
  if (synced && ::fsync(fd_.get()) != 0)
    return error_from_errno(errno, target_);
  // The writer's lock stays on until the name has moved, so no sweep takes the file.
  UniqueFd lock(::dup(fd_.get()));
  // close can report a late write error (NFS, quotas): the file is not whole then.
  if (int err = fd_.close_checked(); err != 0)
    return error_from_errno(err, target_);
  if (PendingFileCommitHook hook = g_commit_hook.load())
    hook(temp_, target_);
  if (replace) {
    if (!(!synced && detail::exchange_into_place(temp_, target_)) &&
        ::rename(temp_.c_str(), target_.c_str()) != 0)
      return error_from_errno(errno, target_);
  } else {
    Result<void> renamed = detail::rename_no_replace(temp_, target_);
    if (!renamed.ok()) {
      if (renamed.error().code == ERROR_ALREADY_EXISTS)
        return windows_error(ERROR_FILE_EXISTS);
      return renamed;
    }
  }
  temp_.clear();
  if (synced)
    detail::sync_parent_folder(target_);
  return Success{};
}

Result<void> rewrite_file(const std::filesystem::path& path, std::string_view bytes,
                          const PendingFileOptions& options) {
  Result<PendingFile> pending = PendingFile::create_beside(path, options);
  if (!pending.ok())
    return pending.error();
  Result<void> written = pending.value().write(bytes);
  if (!written.ok())
    return written;
  return pending.value().commit(/*replace=*/true);
}

Result<void> move_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                             Durability durability) {
  const bool synced = durability == Durability::kSynced;
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid())
    return error_from_errno(errno, from);
  if (synced && ::fsync(source.get()) != 0)
    return error_from_errno(errno, from);
  if (::rename(from.c_str(), to.c_str()) == 0) {
    if (synced)
      detail::sync_parent_folder(to);
    return Success{};
  }
  if (errno != EXDEV)
    return error_from_errno(errno, to);
  PendingFileOptions options;
  options.durability = durability;
  Result<PendingFile> pending = PendingFile::create_beside(to, options);
  if (!pending.ok())
    return pending.error();
  Result<void> copied = detail::copy_contents(source.get(), pending.value().fd());
  if (!copied.ok())
    return copied;
  Result<void> placed = pending.value().commit(/*replace=*/true);
  if (!placed.ok())
    return placed;
  if (::unlink(from.c_str()) != 0)
    return error_from_errno(errno, from);
  return Success{};
}

void remove_abandoned_beside(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  // How many went matters to no caller: a file left behind only takes room.
  (void)remove_abandoned_temp_files(folder, std::chrono::seconds(0), target.filename().string());
}

void set_commit_hook_for_testing(PendingFileCommitHook hook) {
  g_commit_hook.store(hook);
}

namespace detail {

bool exchange_into_place(const std::filesystem::path& temp, const std::filesystem::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
    return false;
  // The old file, now under the temporary name. Should this fail, it is a stray hidden file
  // beside the target, which no reader opens.
  (void)::unlink(temp.c_str());
  return true;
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

}  // namespace detail
}  // namespace platform::fs

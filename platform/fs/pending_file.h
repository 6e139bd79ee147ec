// A file being written under a temporary name beside its final place.
//
// Nothing unfinished ever carries the final name: the data goes to a hidden
// ".<name>.~<random>" in the target's folder, is synced, and only then renamed onto the
// target. A PendingFile that is not committed removes itself.
// Internal to platform/fs. Thread: any; one PendingFile is used by one thread.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform::fs::detail {

class PendingFile {
 public:
  // Creates the temporary file beside `target` (mode 0666 less the umask).
  static Result<PendingFile> create_beside(const std::filesystem::path& target);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  int fd() const { return fd_; }
  const std::filesystem::path& temp_path() const { return temp_; }

  // Syncs, closes and renames the file onto the target: replacing it when `replace`,
  // otherwise failing with ERROR_FILE_EXISTS when the target exists. The folder entry
  // is synced too, so the new name survives a crash.
  Result<void> commit(bool replace);

 private:
  PendingFile(std::filesystem::path target, std::filesystem::path temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

// A fresh hidden name beside `target`: ".<name>.~<12 random hex digits>".
std::filesystem::path temp_name_beside(const std::filesystem::path& target);

// Renames `from` to `to` only when `to` does not exist (ERROR_ALREADY_EXISTS otherwise).
// Falls back to link and unlink for a file where the file system lacks the no-replace
// rename; gives ERROR_NOT_SAME_DEVICE across file systems (the caller copies then).
Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// fsync of the folder that holds `path`, so a rename in it is durable.
void sync_parent_folder(const std::filesystem::path& path);

}  // namespace platform::fs::detail

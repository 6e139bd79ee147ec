// The one way a file is rewritten: the data goes to a file being written under a
// temporary name beside its final place, which is renamed onto the target only when it
// is whole. Nothing unfinished ever carries the final name, and a failure (or a crash)
// before the rename leaves the old file as it was.
//
// The temporary name is ".<name>.~<12 random hex digits>", made with O_EXCL, so two
// writers never share one. A PendingFile that is not committed removes itself; only a
// writer killed before its rename leaves its hidden temporary file behind, which
// remove_abandoned_beside takes away: the writer holds a lock (flock) on its file until
// the rename, which dies with it.
//
// Sync rule: user data and settings (drawings, plots, downloads, INI files, registry
// hives, keys) are Durability::kSynced: the data is synced before the rename and the
// folder entry after it, so after a crash the name holds the old content or the new one,
// whole. Runtime state that lives only as long as a desktop session (the window table)
// may be kUnsynced: still whole for every other process, but not forced to the disk (it
// takes an existing file's place by an exchange of names, see exchange_into_place).
//
// A large synced file is synced in steps while it is written, by a thread of its own
// (background_sync.h), so that commit's sync waits only for the last step.
//
// Thread: any; one PendingFile is used by one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fs/unique_fd.h"
#include "platform/result.h"

namespace platform::fs {

class BackgroundSync;

enum class Durability {
  kSynced,    // user data and settings: synced before the rename, the folder after it
  kUnsynced,  // runtime state of a session: whole for other processes, not forced to disk
};

struct PendingFileOptions {
  Durability durability = Durability::kSynced;
  // Permission bits of a new file, before the umask.
  mode_t new_file_mode = 0666;
  // A replaced target passes its permission bits (and, where allowed, its owner) on to
  // the new file; off for a copy, which brings its own.
  bool keep_target_mode = true;
  // 0: each write goes to the file at once. Otherwise writes gather up to this many
  // bytes before they go, so a download that streams small blocks makes few system
  // calls; commit writes the rest first.
  std::size_t write_buffer_bytes = 0;
};

class PendingFile {
 public:
  // Creates the temporary file beside `target`; its folder must exist.
  static Result<PendingFile> create_beside(const std::filesystem::path& target,
                                           const PendingFileOptions& options = {});

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // Data still gathered by a write buffer is not in the file yet (see flush).
  int fd() const { return fd_.get(); }
  const std::filesystem::path& temp_path() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }

  // Appends `bytes` (through the write buffer when the options give one).
  Result<void> write(std::string_view bytes);
  // Writes what the write buffer holds.
  Result<void> flush();

  // Closes the file (syncing it first when kSynced) and renames it onto the target:
  // replacing it when `replace`, otherwise failing with ERROR_FILE_EXISTS when the target
  // exists. When kSynced the folder entry is synced too, so the new name survives a crash.
  Result<void> commit(bool replace = true);

 private:
  PendingFile(std::filesystem::path target, std::filesystem::path temp, UniqueFd fd,
              const PendingFileOptions& options);
  void discard();
  // Writes `bytes` to the file itself, starting the disk writes of a synced file as the
  // data grows.
  Result<void> write_through(std::string_view bytes);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  UniqueFd fd_;
  PendingFileOptions options_;
  std::string buffer_;         // gathered writes, at most options_.write_buffer_bytes
  off_t written_ = 0;          // bytes written through write and flush
  off_t writeback_start_ = 0;  // the first of them whose disk writes are not started yet
  std::unique_ptr<BackgroundSync> syncer_;  // from the first step of a synced file on
};

// Replaces (or creates) `path` with `bytes` through a PendingFile.
Result<void> rewrite_file(const std::filesystem::path& path, std::string_view bytes,
                          const PendingFileOptions& options = {});

// Gives the finished file `from` the name `to`, replacing what is there: by rename
// (after syncing `from` when kSynced), or across file systems by a copy through a
// PendingFile beside `to`, after which `from` is removed.
Result<void> move_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                             Durability durability = Durability::kSynced);

// The hidden temporary files that writers killed before their rename left in `folder`
// (named as PendingFile names them), of every target or, with `target_name`, only of the
// file of that name. A living writer holds its file's lock until its rename, so its file
// stays; of the others, those last written at least `min_age` ago go. Anything that is not a
// regular file is left alone. Gives how many were removed; a folder that cannot be read
// removes none.
std::size_t remove_abandoned_temp_files(const std::filesystem::path& folder,
                                        std::chrono::seconds min_age,
                                        const std::string& target_name = {});
// A temporary file not written for this long has no writer left: a writer at work writes
// all the time, and even a large synced file is written in steps of seconds.
inline constexpr std::chrono::seconds kAbandonedTempFileAge = std::chrono::minutes(10);
// What killed writers of `target` left beside it (a download cut off by a crash, say),
// whatever its age.
void remove_abandoned_beside(const std::filesystem::path& target);

// For tests only: called with the temporary and final names after the data is written
// (and synced) and just before the rename, in the writing thread. A test program stops
// itself there so that its parent can kill it between write and rename. Null: none.
using PendingFileCommitHook = void (*)(const std::filesystem::path& temp,
                                       const std::filesystem::path& target);
void set_commit_hook_for_testing(PendingFileCommitHook hook);

namespace detail {

// A fresh hidden name beside `target`: ".<name>.~<12 random hex digits>".
std::filesystem::path temp_name_beside(const std::filesystem::path& target);

// Renames `from` to `to` only when `to` does not exist (ERROR_ALREADY_EXISTS otherwise).
// Falls back to link and unlink for a file where the file system lacks the no-replace
// rename; gives ERROR_NOT_SAME_DEVICE across file systems (the caller copies then).
Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the file at `temp` in the place of the regular file `target` by exchanging the two
// names, then removes the old file: readers of `target` see the old file or the new one,
// as with a rename. A rename onto an existing file makes ext4 write the new file's data out
// first (its guard for writers that never sync), which takes milliseconds on a busy disk;
// an unsynced file asks for no such thing. False, with nothing changed, when there is no
// such target or the file system cannot exchange names.
bool exchange_into_place(const std::filesystem::path& temp, const std::filesystem::path& target);

// fsync of the folder that holds `path`, so a rename in it is durable.
void sync_parent_folder(const std::filesystem::path& path);

}  // namespace detail
}  // namespace platform::fs

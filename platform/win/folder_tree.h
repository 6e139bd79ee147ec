// One watched folder tree for the folder-change kit (folder_watch.h): an inotify
// descriptor of its own with a watch on every folder of the tree, and the translation of
// its events into the kit's notices with full paths. Internal to the window stand-in.
//
// Thread: open() on any thread; read_changes() on the kit's reader thread only, once the
// tree has been handed over.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/win/unique_fd.h"

struct inotify_event;

namespace platform::win::detail {

// How long a half of a rename (the old name) waits for its other half before it counts as
// a move out of the tree. The kernel queues both halves together, so this only matters
// when a read ends between them.
inline constexpr int kRenamePartnerWaitMs = 20;
// One read of the inotify descriptor.
inline constexpr std::size_t kEventBufferBytes = 64 * 1024;

enum class FolderNoticeKind {
  kAdded,
  kRemoved,
  kNameChanged,
  kModified,
  kReadError,
  kWatchStarted,
  kWatchStopped,
};

struct FolderNotice {
  FolderNoticeKind kind = FolderNoticeKind::kModified;
  std::string path;      // full path; the watched folder for the last three kinds
  std::string new_path;  // kNameChanged only
  int error = 0;         // kReadError only: a Windows code
};

// The form in which the kit keeps a folder: lexically normal, without a trailing separator.
std::string normal_folder(const std::filesystem::path& folder);

class FolderTree {
 public:
  // Watches `root` and every folder below it that the user's watches cover. Errors carry
  // Windows codes: the folder is missing (ERROR_PATH_NOT_FOUND), no folder
  // (ERROR_DIRECTORY), the kernel's limits leave not even the root a watch
  // (kErrorNotEnoughQuota), or it cannot be read.
  static Result<std::unique_ptr<FolderTree>> open(const std::filesystem::path& root);
  FolderTree(const FolderTree&) = delete;
  FolderTree& operator=(const FolderTree&) = delete;

  int fd() const { return fd_.get(); }
  const std::string& root() const { return root_; }
  // Folders below the root that the user's watches did not cover when they were found.
  std::size_t unwatched_folders() const { return unwatched_; }

  // Reads every event waiting on the descriptor and appends its notices. False once the
  // watched folder itself is gone (deleted or renamed away) or its descriptor cannot be
  // read: the last notice appended is then kWatchStopped, and nothing more comes.
  bool read_changes(std::vector<FolderNotice>& out);

 private:
  struct Event {
    int wd = -1;
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    std::string name;
  };

  FolderTree(UniqueFd fd, std::string root) : fd_(std::move(fd)), root_(std::move(root)) {}
  // Watches `folder` and the folders below it; with `report`, every entry found is
  // reported as added (they were made before their folder's watch was set).
  Result<void> add_folder(const std::string& folder, bool report, std::vector<FolderNotice>* out);
  // add_folder for a folder made (or moved in) under a watched one; what cannot be watched
  // becomes a read error notice.
  void add_new_folder(const std::string& folder, bool report, std::vector<FolderNotice>& out);
  void forget_folders_under(const std::string& folder);
  void rename_folders_under(const std::string& from, const std::string& to);
  bool read_events(std::vector<Event>& events);
  bool translate(const std::vector<Event>& events, std::vector<FolderNotice>& out);

  UniqueFd fd_;
  const std::string root_;
  int root_wd_ = -1;
  std::map<int, std::string> folders_;  // watch descriptor -> full path of the folder
  // Entries a scan of a new folder reported, whose own "created" event may still come.
  std::set<std::pair<int, std::string>> scanned_;
  std::size_t unwatched_ = 0;
  bool gone_ = false;
};

}  // namespace platform::win::detail

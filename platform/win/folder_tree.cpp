/*
 * Turns inotify events into notices with full paths. open() walks the tree and sets the watches;
 * from then on folders_ gives an event's watch descriptor its path, so it has to be updated in
 * event order. read_changes() drains the descriptor, and translate() works through the batch,
 * scanning new folders and dropping watches as it goes. Names reported by a scan are kept in
 * scanned_, so that their own events do not report them twice. The end of the root or a failed
 * read sets gone_, after which nothing more is read.
 */
#include "platform/win/folder_tree.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/fs/win_error.h"
#include "platform/win/errors.h"
#include "platform/win/folder_watch_limit.h"

namespace platform::win::detail {
namespace {

// What each folder's watch reports: names made, removed and moved, data and attribute
// changes, and the end of the folder itself. Links are not followed.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The test cap of set_folder_watch_cap_for_testing; negative: none.
std::atomic<int> g_folder_watch_cap{-1};

// ENOSPC comes from adding a watch, EMFILE and ENFILE from making the inotify descriptor; callers
// treat the three alike.
bool is_quota_error(int err) {
  return err == ENOSPC || err == EMFILE || err == ENFILE;
}

Error watch_error(int err, const std::string& folder) {
  if (is_quota_error(err))
    return Error{kErrorNotEnoughQuota, "the kernel's inotify limit is reached at " + folder};
  if (err == ENOTDIR)
    return fs::windows_error(fs::ERROR_DIRECTORY);
  if (err == ENOENT)
    return fs::windows_error(fs::ERROR_PATH_NOT_FOUND);
  return fs::error_from_errno(err, folder);
}

// lstat, so a link to a folder answers false and a scan cannot loop through links. A path that has
// vanished answers false too.
bool is_real_folder(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string joined(const std::string& folder, const std::string& name) {
  return name.empty() ? folder : folder + "/" + name;
}

// The check for '/' keeps siblings apart: "/r/ab" starts with "/r/a" but is not under it, while
// "/r/a/b" is.
bool is_under(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

}  // namespace

// The size test keeps "/" itself from being stripped to nothing; "/a/../b/" becomes "/b".
std::string normal_folder(const std::filesystem::path& folder) {
  std::string normal = folder.lexically_normal().native();
  while (normal.size() > 1 && normal.back() == '/')
    normal.pop_back();
  return normal;
}

Result<std::unique_ptr<FolderTree>> FolderTree::open(const std::filesystem::path& root) {
  const std::string folder = normal_folder(root);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0)
    return fs::windows_error(fs::ERROR_PATH_NOT_FOUND);
  if (!S_ISDIR(status.st_mode))
    return fs::windows_error(fs::ERROR_DIRECTORY);
  UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.valid())
    return watch_error(errno, folder);
  std::unique_ptr<FolderTree> tree(new FolderTree(std::move(fd), folder));
  // Without `report`, what is already in the tree at the start gives no "added" notices.
  ATELION_RETURN_IF_ERROR(tree->add_folder(folder, false, nullptr));
  return tree;
}

// The watch is set before the folder is listed. A name made in between may then turn up both in
// the listing and as an event, which scanned_ sorts out; the other order could miss it altogether.
Result<void> FolderTree::add_folder(const std::string& folder, bool report,
                                    std::vector<FolderNotice>* out) {
  const int cap = g_folder_watch_cap.load();
  // With a cap of 2, the third folder is refused as if the kernel had answered ENOSPC; a cap of 0
  // refuses even the root.
  const bool capped = cap >= 0 && folders_.size() >= static_cast<std::size_t>(cap);
  int wd = capped ? -1 : ::inotify_add_watch(fd_.get(), folder.c_str(), kWatchMask);
  if (wd < 0) {
    const int err = capped ? ENOSPC : errno;
    // A folder removed before its watch was set has nothing left to watch.
    if (err == ENOENT && folder != root_)
      return Success{};
    // Out of the user's watches below the root: that folder (and what lies below it) goes
    // unwatched, the rest of the tree stays watched.
    if (is_quota_error(err) && folder != root_) {
      ++unwatched_;
      return Success{};
    }
    return watch_error(err, folder);
  }
  folders_[wd] = folder;
  if (folder == root_)
    root_wd_ = wd;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr)
    return Success{};  // gone again, or unreadable: its events say the rest
  std::vector<std::string> subfolders;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    std::string path = joined(folder, name);
    if (report && out != nullptr) {
      out->push_back({FolderNoticeKind::kAdded, path, {}, 0});
      // Keyed by watch descriptor rather than path, so the mark still matches after the folder is
      // renamed.
      scanned_.insert({wd, name});
    }
    if (is_real_folder(path))
      subfolders.push_back(path);
  }
  ::closedir(listing);
  // Recursion starts only after the listing is closed, so a deep tree does not hold one open
  // directory per level.
  for (const std::string& subfolder : subfolders)
    ATELION_RETURN_IF_ERROR(add_folder(subfolder, report, out));
  return Success{};
}

void FolderTree::add_new_folder(const std::string& folder, bool report,
                                std::vector<FolderNotice>& out) {
  // add_folder succeeds even when it skips folders for lack of watches, so only the growth of the
  // count shows it. Going from 3 to 5 gives one notice, not two.
  const std::size_t unwatched = unwatched_;
  Result<void> added = add_folder(folder, report, report ? &out : nullptr);
  if (!added.ok())
    out.push_back({FolderNoticeKind::kReadError, root_, {}, added.error().code});
  else if (unwatched_ > unwatched)
    out.push_back({FolderNoticeKind::kReadError, root_, {}, kErrorNotEnoughQuota});
}

// Each removal makes the kernel queue an IN_IGNORED; as the entry is erased here, translate()
// finds no folder for it and skips it.
void FolderTree::forget_folders_under(const std::string& folder) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (is_under(it->second, folder)) {
      ::inotify_rm_watch(fd_.get(), it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

// A watch follows the folder, not its name, so the descriptors stay valid and only the paths
// change: from "/r/a" to "/r/b", "/r/a/x" becomes "/r/b/x".
void FolderTree::rename_folders_under(const std::string& from, const std::string& to) {
  for (auto& [wd, path] : folders_) {
    if (is_under(path, from))
      path = to + path.substr(from.size());
  }
}

// The descriptor does not block, so EAGAIN means drained and gives true. On another error the
// result is false, but events read before it stay in `events`.
bool FolderTree::read_events(std::vector<Event>& events) {
  alignas(inotify_event) char buffer[kEventBufferBytes];
  for (;;) {
    ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got == 0 || errno == EAGAIN;
    for (ssize_t at = 0; at < got;) {
      const auto* raw = reinterpret_cast<const inotify_event*>(buffer + at);
      Event event;
      event.wd = raw->wd;
      event.mask = raw->mask;
      event.cookie = raw->cookie;
      // `len` counts the zero padding after the name: strnlen cuts it off here, while the step to
      // the next record below must include it.
      if (raw->len > 0)
        event.name.assign(raw->name, ::strnlen(raw->name, raw->len));
      events.push_back(std::move(event));
      at += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
    }
  }
}

bool FolderTree::read_changes(std::vector<FolderNotice>& out) {
  if (gone_)
    return false;
  std::vector<Event> events;
  bool readable = read_events(events);
  // A rename's old half at the end of a read: its new half may be on its way.
  while (readable && !events.empty() && (events.back().mask & IN_MOVED_FROM)) {
    pollfd wait{fd_.get(), POLLIN, 0};
    if (::poll(&wait, 1, kRenamePartnerWaitMs) <= 0)
      break;
    std::size_t before = events.size();
    readable = read_events(events);
    if (events.size() == before)
      break;
  }
  // Runs even after a failed read, so that events already taken from the kernel are still reported
  // before the watch ends.
  if (!translate(events, out))
    return false;
  if (!readable) {
    // A descriptor that cannot be read any more: the watch ends rather than spin on it.
    out.push_back({FolderNoticeKind::kReadError, root_, {}, fs::ERROR_IO_DEVICE});
    out.push_back({FolderNoticeKind::kWatchStopped, root_, {}, 0});
    forget_folders_under(root_);
    gone_ = true;
    return false;
  }
  return true;
}

bool FolderTree::translate(const std::vector<Event>& events, std::vector<FolderNotice>& out) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    // An overflow event carries watch descriptor -1, so it must be handled before the lookup,
    // which would drop it.
    if (event.mask & IN_Q_OVERFLOW) {
      out.push_back({FolderNoticeKind::kReadError, root_, {}, kErrorNotifyEnumDir});
      continue;
    }
    auto folder = folders_.find(event.wd);
    if (folder == folders_.end())
      continue;  // a folder whose watch was removed; its last events mean nothing now
    if (event.mask & IN_IGNORED) {
      folders_.erase(folder);
      // `folder` is invalid after the erase. For the root, control goes on into the next branch,
      // which returns without using it.
      if (event.wd != root_wd_)
        continue;
    }
    if (event.wd == root_wd_ && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
      out.push_back({FolderNoticeKind::kWatchStopped, root_, {}, 0});
      forget_folders_under(root_);
      gone_ = true;
      return false;
    }
    if (event.name.empty())
      continue;  // the folder itself: its parent's watch reports it
    const std::string path = joined(folder->second, event.name);
    const bool is_folder = event.mask & IN_ISDIR;
    // Any event for the name clears its mark. If a scanned file is deleted and made again, the new
    // creation is therefore reported.
    const bool was_scanned = scanned_.erase({event.wd, event.name}) > 0;
    if (event.mask & IN_CREATE) {
      // A scan of its new parent folder has reported it, and watched it, already.
      if (was_scanned)
        continue;
      out.push_back({FolderNoticeKind::kAdded, path, {}, 0});
      // Reports the contents as well: names made before the new folder had its watch give no event
      // of their own.
      if (is_folder)
        add_new_folder(path, true, out);
    } else if (event.mask & IN_DELETE) {
      // A deleted folder's entry in folders_ is left alone here; its own IN_IGNORED erases it.
      out.push_back({FolderNoticeKind::kRemoved, path, {}, 0});
    } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
      out.push_back({FolderNoticeKind::kModified, path, {}, 0});
    } else if (event.mask & IN_MOVED_FROM) {
      const Event* partner = i + 1 < events.size() ? &events[i + 1] : nullptr;
      auto to_folder = partner ? folders_.find(partner->wd) : folders_.end();
      // The two halves count as one rename only if they are adjacent, share a cookie and the new
      // parent is watched.
      if (partner && (partner->mask & IN_MOVED_TO) && partner->cookie == event.cookie &&
          to_folder != folders_.end()) {
        const std::string new_path = joined(to_folder->second, partner->name);
        scanned_.erase({partner->wd, partner->name});
        out.push_back({FolderNoticeKind::kNameChanged, path, new_path, 0});
        if (is_folder)
          rename_folders_under(path, new_path);
        // Skips the new half, which would otherwise be reported again as added.
        ++i;
      } else {
        out.push_back({FolderNoticeKind::kRemoved, path, {}, 0});
        // The kernel's watches go along with a folder that left the tree; kept, they would report
        // changes there under its old path.
        if (is_folder)
          forget_folders_under(path);
      }
    } else if (event.mask & IN_MOVED_TO) {
      if (was_scanned)
        continue;
      out.push_back({FolderNoticeKind::kAdded, path, {}, 0});
      if (is_folder)
        add_new_folder(path, false, out);
    }
  }
  return true;
}

}  // namespace platform::win::detail

namespace platform::win {

// A test cap wins over the kernel's settings. Otherwise it is the smaller positive value of the
// two files, so 65536 and 8192 give 8192, or 0 when neither yields one.
std::uint64_t folder_watch_limit() {
  const int cap = detail::g_folder_watch_cap.load();
  if (cap >= 0)
    return static_cast<std::uint64_t>(cap);
  std::uint64_t least = 0;
  for (const char* file :
       {"/proc/sys/fs/inotify/max_user_watches", "/proc/sys/user/max_inotify_watches"}) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    if (in >> value && value > 0 && (least == 0 || value < least))
      least = value;
  }
  return least;
}

// A negative value lifts the cap. Watches already set stay; the cap is looked at only when a
// folder is added or the limit is asked for.
void set_folder_watch_cap_for_testing(int watches) {
  detail::g_folder_watch_cap = watches;
}

}  // namespace platform::win

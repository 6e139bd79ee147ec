// The folder-change kit: watches folder trees and tells a handler, on the thread that
// made the kit, what changed in them, with full paths.
//
// A watch covers the folder and every folder below it, also those made later (files
// made in a new folder before its own watch was set are reported as added). Changes are
// reported as:
//   - a name made: added; a name removed: removed;
//   - a rename inside the tree: one name change (old and new path), also when it
//     replaces an existing file (never a removal, which would drop what is known of it);
//   - a move into the tree: added; a move out of it: removed;
//   - data, size, attribute or time changes: modified. A burst of writes may give fewer
//     notices than writes, but at least one comes after the last of them;
//   - lost changes (the kernel's queue ran over): read error kErrorNotifyEnumDir;
//   - folders of the tree that the user's inotify watches do not cover (each folder takes
//     one, fs.inotify.max_user_watches): read error kErrorNotEnoughQuota, when the watch
//     starts or when such a folder is made; the rest of the tree stays watched.
// A watched folder that is deleted or renamed away gives "watch stopped" and is no
// longer watched.
//
// Delivery: one reader thread per kit reads the kernel's changes and hands them to a
// hidden window of the making thread, whose procedure calls the handlers; so notices
// arrive wherever that thread pumps messages, modal loops included, whoever set up the
// watch. Stopping a watch returns once its folder is no longer read, and nothing of that
// folder is delivered afterwards, not even a notice already queued: for that a stop from
// another thread waits while a handler runs, so a handler must never wait for a thread
// that may be stopping a watch.
//
// Thread: watch_folder, is_watched and unwatch_folder on any thread; construction,
// destruction and the handlers on the making thread, which must pump messages.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread_check.h"
#include "platform/win/folder_watch_limit.h"
#include "platform/win/types.h"
#include "platform/win/unique_fd.h"

namespace platform::win {

namespace detail {
struct FolderNotice;
class FolderTree;
}  // namespace detail

// The file notices, with their Windows action numbers (FILE_ACTION_*).
enum class FolderChange : int {
  kAdded = 1,
  kRemoved = 2,
  kModified = 3,
  kNameChanged = 4,
};

// What a watch tells. Every notice is empty by default, so a handler overrides only what
// it needs; the filter lets every file notice through. The handler must outlive the
// watches it was given to.
class FolderChangeHandler {
 public:
  virtual ~FolderChangeHandler() = default;
  virtual void on_file_added(const std::string& /*path*/) {}
  virtual void on_file_removed(const std::string& /*path*/) {}
  virtual void on_file_name_changed(const std::string& /*old_path*/,
                                    const std::string& /*new_path*/) {}
  virtual void on_file_modified(const std::string& /*path*/) {}
  // `error` is a Windows code; the watch goes on.
  virtual void on_read_error(const std::string& /*folder*/, Uint /*error*/) {}
  virtual void on_watch_started(const std::string& /*folder*/) {}
  virtual void on_watch_stopped(const std::string& /*folder*/) {}
  // Asked before each file notice; false drops it. `new_path` only for a name change.
  virtual bool on_filter_notification(FolderChange /*change*/, const std::string& /*path*/,
                                      const std::string& /*new_path*/) {
    return true;
  }
};

class FolderWatcher {
 public:
  FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;
  // Stops every watch, ends the reader thread and joins it; on the making thread.
  ~FolderWatcher();

  // Watches `folder` and its tree for `handler`; a folder watched already is watched
  // again with the new handler. 0, or a Windows code with nothing watched:
  // ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY (no folder), kErrorNotEnoughQuota (the kernel's
  // watch limit leaves not even `folder` a watch), kErrorInvalidWindowHandle (the hidden
  // window could not be made).
  Uint watch_folder(const std::string& folder, FolderChangeHandler& handler);
  // Whether `folder` is watched now (paths compare as written, a trailing separator aside);
  // under the kit's lock.
  bool is_watched(const std::string& folder) const;
  // Stops watching `folder`; false when it was not watched.
  bool unwatch_folder(const std::string& folder);

 private:
  struct Watch;
  using Notice = std::pair<std::shared_ptr<Watch>, detail::FolderNotice>;

  // The hidden window on the making thread; kNoWindow when it could not be made.
  Hwnd make_notify_window();
  Hwnd current_notify_window() const;
  void read_loop();
  void queue_notices(const std::shared_ptr<Watch>& watch,
                     std::vector<detail::FolderNotice>& notices);
  void deliver_queued();
  void deliver(Watch& watch, const detail::FolderNotice& notice);
  // Cancels watches the caller took out of the list and waits, letting go of `lock` (on
  // mutex_) meanwhile, until the reader has let go of them.
  void stop_watches(platform::MutexLock& lock, std::vector<std::shared_ptr<Watch>> stopped)
      ATELION_REQUIRES(mutex_);
  void wake_reader();

  ThreadChecker maker_;  // the making thread: construction, destruction, delivery
  UniqueFd wake_;        // eventfd that wakes the reader thread
  // Held while a handler runs, so that a stop from another thread waits for it. It guards
  // no member, and is recursive because a handler may stop or start a watch itself.
  std::recursive_mutex delivering_;
  mutable platform::Mutex mutex_;  // the kit's lock: everything below
  // Made again on the making thread when its desktop ended.
  Hwnd notify_window_ ATELION_GUARDED_BY(mutex_) = kNoWindow;
  std::condition_variable reader_caught_up_;
  std::vector<std::shared_ptr<Watch>> watches_ ATELION_GUARDED_BY(mutex_);
  std::deque<Notice> queued_ ATELION_GUARDED_BY(mutex_);
  // A delivery message is on its way to the hidden window.
  bool wake_posted_ ATELION_GUARDED_BY(mutex_) = false;
  std::uint64_t generation_ ATELION_GUARDED_BY(mutex_) = 0;  // counts changes of watches_
  // The last generation the reader took up.
  std::uint64_t reader_generation_ ATELION_GUARDED_BY(mutex_) = 0;
  bool stopping_ ATELION_GUARDED_BY(mutex_) = false;
  std::thread reader_;  // last: it uses everything above
};

}  // namespace platform::win

#include "platform/win/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/errors.h"
#include "platform/win/folder_tree.h"
#include "platform/win/local_windows.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::win {
namespace {

using detail::FolderNotice;
using detail::FolderNoticeKind;

// The hidden window's class and the message that makes it deliver what is queued.
constexpr const char* kNotifyWindowClass = "FolderWatchNotify";
constexpr Uint kWmDeliverNotices = WM_APP + 0x0A1;

}  // namespace

struct FolderWatcher::Watch {
  std::string folder;
  FolderChangeHandler* handler = nullptr;
  std::unique_ptr<detail::FolderTree> tree;  // read by the reader thread only
  bool cancelled = false;                    // under mutex_: stopped, deliver nothing more
};

FolderWatcher::FolderWatcher() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // Without its window the kit watches nothing: watch_folder says so.
  notify_window_ = make_notify_window();
  reader_ = std::thread([this] { read_loop(); });
}

Hwnd FolderWatcher::make_notify_window() {
  CreateParams params;
  params.class_name = kNotifyWindowClass;
  auto made = create_window(params, [this](Hwnd, Uint message, WParam, LParam) -> LResult {
    if (message == kWmDeliverNotices)
      deliver_queued();
    return 0;
  });
  return made.ok() ? made.value() : kNoWindow;
}

FolderWatcher::~FolderWatcher() {
  ATELION_CHECK_THREAD(maker_);
  {
    platform::MutexLock lock(mutex_);
    stopping_ = true;
    for (auto& watch : watches_)
      watch->cancelled = true;
    watches_.clear();
    queued_.clear();
    ++generation_;
  }
  wake_reader();
  reader_.join();
  // A thread queue that ended (or changed desktops) took the window with it.
  if (notify_window_ != kNoWindow && detail::find_local_window(notify_window_))
    (void)destroy_window(notify_window_);  // found alive on this thread: it goes
}

Uint FolderWatcher::watch_folder(const std::string& folder, FolderChangeHandler& handler) {
  if (maker_.on_owning_thread() && !is_window(current_notify_window())) {
    // The window went with the thread's desktop (a desktop that ended and a new one, as
    // between tests): without a new one every notice would be lost.
    const Hwnd made = make_notify_window();
    platform::MutexLock lock(mutex_);
    notify_window_ = made;
    wake_posted_ = false;
  }
  if (current_notify_window() == kNoWindow || !wake_.valid())
    return kErrorInvalidWindowHandle;
  auto tree = detail::FolderTree::open(folder);
  if (!tree.ok())
    return static_cast<Uint>(tree.error().code);
  const bool short_of_watches = tree.value()->unwatched_folders() > 0;
  auto watch = std::make_shared<Watch>();
  watch->folder = tree.value()->root();
  watch->handler = &handler;
  watch->tree = std::move(tree).value();
  {
    std::lock_guard delivering(delivering_);
    platform::MutexLock lock(mutex_);
    std::vector<std::shared_ptr<Watch>> replaced;
    std::erase_if(watches_, [&](const std::shared_ptr<Watch>& old) {
      if (old->folder != watch->folder)
        return false;
      replaced.push_back(old);
      return true;
    });
    if (!replaced.empty())
      stop_watches(lock, std::move(replaced));
    watches_.push_back(watch);
    ++generation_;
  }
  std::vector<FolderNotice> started{{FolderNoticeKind::kWatchStarted, watch->folder, {}, 0}};
  if (short_of_watches)
    started.push_back({FolderNoticeKind::kReadError, watch->folder, {}, kErrorNotEnoughQuota});
  queue_notices(watch, started);
  wake_reader();
  return 0;
}

Hwnd FolderWatcher::current_notify_window() const {
  platform::MutexLock lock(mutex_);
  return notify_window_;
}

bool FolderWatcher::is_watched(const std::string& folder) const {
  const std::string normal = detail::normal_folder(folder);
  platform::MutexLock lock(mutex_);
  for (const auto& watch : watches_) {
    if (watch->folder == normal)
      return true;
  }
  return false;
}

bool FolderWatcher::unwatch_folder(const std::string& folder) {
  const std::string normal = detail::normal_folder(folder);
  std::lock_guard delivering(delivering_);
  platform::MutexLock lock(mutex_);
  std::vector<std::shared_ptr<Watch>> stopped;
  std::erase_if(watches_, [&](const std::shared_ptr<Watch>& watch) {
    if (watch->folder != normal)
      return false;
    stopped.push_back(watch);
    return true;
  });
  if (stopped.empty())
    return false;
  stop_watches(lock, std::move(stopped));
  return true;
}

void FolderWatcher::stop_watches(platform::MutexLock& lock,
                                 std::vector<std::shared_ptr<Watch>> stopped) {
  for (auto& watch : stopped)
    watch->cancelled = true;
  std::erase_if(queued_, [](const Notice& notice) { return notice.first->cancelled; });
  const std::uint64_t target = ++generation_;
  wake_reader();  // never blocks (a non-blocking eventfd), so the lock may stay held
  // The reader takes up the new list at the top of its loop, after its last read of them.
  while (reader_generation_ < target && !stopping_)
    lock.wait(reader_caught_up_);
}

void FolderWatcher::wake_reader() {
  const std::uint64_t one = 1;
  // A full counter already wakes the reader.
  (void)!::write(wake_.get(), &one, sizeof one);
}

void FolderWatcher::read_loop() {
  std::vector<std::shared_ptr<Watch>> polled;
  std::vector<pollfd> fds;
  for (;;) {
    {
      platform::MutexLock lock(mutex_);
      polled = watches_;
      reader_generation_ = generation_;
      reader_caught_up_.notify_all();
      if (stopping_)
        return;
    }
    fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
    for (const auto& watch : polled)
      fds.push_back(pollfd{watch->tree->fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      return;  // cannot happen with valid descriptors; a stopped reader delivers nothing
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      // Only empties the counter: how many wake-ups it held means nothing.
      (void)!::read(wake_.get(), &count, sizeof count);
      continue;  // the list changed: take it up first
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0)
        continue;
      const std::shared_ptr<Watch>& watch = polled[i - 1];
      std::vector<FolderNotice> notices;
      const bool alive = watch->tree->read_changes(notices);
      queue_notices(watch, notices);
      if (!alive) {
        platform::MutexLock lock(mutex_);
        if (std::erase(watches_, watch) > 0)
          ++generation_;
      }
    }
  }
}

void FolderWatcher::queue_notices(const std::shared_ptr<Watch>& watch,
                                  std::vector<FolderNotice>& notices) {
  if (notices.empty())
    return;
  bool post = false;
  Hwnd window = kNoWindow;
  {
    platform::MutexLock lock(mutex_);
    if (watch->cancelled)
      return;
    for (FolderNotice& notice : notices)
      queued_.emplace_back(watch, std::move(notice));
    post = !wake_posted_;
    wake_posted_ = true;
    window = notify_window_;
  }
  if (post && !post_message(window, kWmDeliverNotices, 0, 0).ok()) {
    platform::MutexLock lock(mutex_);
    wake_posted_ = false;  // the window is gone with its thread: nobody takes them
  }
}

void FolderWatcher::deliver_queued() {
  ATELION_CHECK_THREAD(maker_);
  std::deque<Notice> batch;
  {
    platform::MutexLock lock(mutex_);
    batch.swap(queued_);
    wake_posted_ = false;
  }
  for (const auto& [watch, notice] : batch) {
    std::lock_guard delivering(delivering_);
    {
      platform::MutexLock lock(mutex_);
      if (watch->cancelled)
        continue;
    }
    deliver(*watch, notice);
  }
}

void FolderWatcher::deliver(Watch& watch, const FolderNotice& notice) {
  FolderChangeHandler& handler = *watch.handler;
  switch (notice.kind) {
    case FolderNoticeKind::kAdded:
      if (handler.on_filter_notification(FolderChange::kAdded, notice.path, {}))
        handler.on_file_added(notice.path);
      break;
    case FolderNoticeKind::kRemoved:
      if (handler.on_filter_notification(FolderChange::kRemoved, notice.path, {}))
        handler.on_file_removed(notice.path);
      break;
    case FolderNoticeKind::kNameChanged:
      if (handler.on_filter_notification(FolderChange::kNameChanged, notice.path, notice.new_path))
        handler.on_file_name_changed(notice.path, notice.new_path);
      break;
    case FolderNoticeKind::kModified:
      if (handler.on_filter_notification(FolderChange::kModified, notice.path, {}))
        handler.on_file_modified(notice.path);
      break;
    case FolderNoticeKind::kReadError:
      handler.on_read_error(notice.path, static_cast<Uint>(notice.error));
      break;
    case FolderNoticeKind::kWatchStarted:
      handler.on_watch_started(notice.path);
      break;
    case FolderNoticeKind::kWatchStopped:
      handler.on_watch_stopped(notice.path);
      break;
  }
}

}  // namespace platform::win

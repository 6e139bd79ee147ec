#include "platform/win/clipboard_viewers.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "platform/fs/fd_io.h"
#include "platform/fs/folders.h"
#include "platform/fs/lock_file.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::win {
namespace {

namespace fs = platform::fs;

// The file is the desktop owner's alone, as the clipboard's are.
constexpr mode_t kChainFileMode = 0600;
// Lines of the file: the change count, then the viewers, first first.
struct ChainState {
  std::uint32_t sequence = 0;
  std::vector<Hwnd> viewers;
};

// The chain's file, locked for the caller; its content is read into `state`.
class LockedChain {
 public:
  static Result<LockedChain> open() {
    const std::filesystem::path folder = fs::desktop_folder();
    if (!fs::ensure_folder(folder))
      return Error{kErrorClipboardIo, "cannot create " + folder.string()};
    Result<fs::LockFile> lock =
        fs::LockFile::acquire(folder / "clipboard.viewers", fs::kWaitForever, kChainFileMode);
    if (!lock.ok())
      return lock.error();
    LockedChain chain(std::move(lock).value());
    chain.read();
    return chain;
  }

  ChainState state;

  // Writes the state back; false when it could not be written.
  bool write() {
    std::string text = std::to_string(state.sequence) + "\n";
    for (Hwnd viewer : state.viewers)
      text += std::to_string(viewer) + "\n";
    const int fd = lock_.fd();
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && fs::write_all(fd, text) == 0;
  }

 private:
  explicit LockedChain(fs::LockFile lock) : lock_(std::move(lock)) {}

  void read() {
    std::string text;
    if (::lseek(lock_.fd(), 0, SEEK_SET) != 0 || fs::read_to_end(lock_.fd(), text) != 0)
      return;  // an unreadable file is an empty chain
    bool first = true;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      std::uint64_t number = 0;
      const char* begin = text.data() + start;
      const auto parsed = std::from_chars(begin, text.data() + end, number);
      if (parsed.ec == std::errc() && parsed.ptr == text.data() + end) {
        if (first)
          state.sequence = static_cast<std::uint32_t>(number);
        else if (number != kNoWindow && number <= UINT32_MAX)
          state.viewers.push_back(static_cast<Hwnd>(number));
      }
      first = false;
      start = end + 1;
    }
  }

  fs::LockFile lock_;
};

// Drops the viewers whose window is gone. Answers the WM_CHANGECBCHAIN messages that
// relink the chain past each gone viewer that had a live one before it: (gone, the
// next live viewer after it).
std::vector<std::pair<Hwnd, Hwnd>> drop_gone_viewers(ChainState& state) {
  std::vector<std::pair<Hwnd, Hwnd>> relinks;
  std::vector<Hwnd> live;
  for (size_t i = 0; i < state.viewers.size(); ++i) {
    const Hwnd viewer = state.viewers[i];
    if (is_window(viewer)) {
      live.push_back(viewer);
      continue;
    }
    if (live.empty())
      continue;  // a gone first viewer: nobody holds it as their next
    Hwnd next = kNoWindow;
    for (size_t j = i + 1; j < state.viewers.size() && next == kNoWindow; ++j) {
      if (is_window(state.viewers[j]))
        next = state.viewers[j];
    }
    relinks.emplace_back(viewer, next);
  }
  state.viewers = std::move(live);
  return relinks;
}

}  // namespace

Hwnd set_clipboard_viewer(Hwnd viewer) {
  if (!is_window(viewer))
    return kNoWindow;
  Hwnd next = kNoWindow;
  std::vector<std::pair<Hwnd, Hwnd>> relinks;
  {
    Result<LockedChain> chain = LockedChain::open();
    if (!chain.ok())
      return kNoWindow;
    ChainState& state = chain.value().state;
    relinks = drop_gone_viewers(state);
    std::erase(state.viewers, viewer);
    next = state.viewers.empty() ? kNoWindow : state.viewers.front();
    state.viewers.insert(state.viewers.begin(), viewer);
    if (!chain.value().write())
      return kNoWindow;
  }
  // The old chain, headed by `next`, links past its gone viewers.
  for (const auto& [gone, after] : relinks)
    send_message(next, WM_CHANGECBCHAIN, gone, static_cast<LParam>(after));
  return next;
}

bool change_clipboard_chain(Hwnd remove, Hwnd next) {
  Hwnd first = kNoWindow;
  {
    Result<LockedChain> chain = LockedChain::open();
    if (!chain.ok())
      return false;
    ChainState& state = chain.value().state;
    const bool was_first = !state.viewers.empty() && state.viewers.front() == remove;
    std::erase(state.viewers, remove);
    if (!chain.value().write())
      return false;
    if (!was_first && !state.viewers.empty())
      first = state.viewers.front();
  }
  if (first != kNoWindow)
    send_message(first, WM_CHANGECBCHAIN, remove, static_cast<LParam>(next));
  return true;
}

Hwnd get_clipboard_viewer() {
  Result<LockedChain> chain = LockedChain::open();
  if (!chain.ok())
    return kNoWindow;
  for (Hwnd viewer : chain.value().state.viewers) {
    if (is_window(viewer))
      return viewer;
  }
  return kNoWindow;
}

std::uint32_t get_clipboard_sequence_number() {
  Result<LockedChain> chain = LockedChain::open();
  return chain.ok() ? chain.value().state.sequence : 0;
}

namespace detail {

void count_clipboard_change() {
  Result<LockedChain> chain = LockedChain::open();
  if (!chain.ok())
    return;
  ++chain.value().state.sequence;
  // A count that cannot be written stays as it was: readers see no change.
  (void)chain.value().write();
}

void tell_clipboard_viewers() {
  Hwnd first = kNoWindow;
  std::vector<std::pair<Hwnd, Hwnd>> relinks;
  {
    Result<LockedChain> chain = LockedChain::open();
    if (!chain.ok())
      return;
    const size_t before = chain.value().state.viewers.size();
    relinks = drop_gone_viewers(chain.value().state);
    if (chain.value().state.viewers.size() != before)
      // Not written, a gone viewer is only found again the next time.
      (void)chain.value().write();
    if (!chain.value().state.viewers.empty())
      first = chain.value().state.viewers.front();
  }
  if (first == kNoWindow)
    return;
  for (const auto& [gone, after] : relinks)
    send_message(first, WM_CHANGECBCHAIN, gone, static_cast<LParam>(after));
  send_message(first, WM_DRAWCLIPBOARD, 0, 0);
}

}  // namespace detail

}  // namespace platform::win

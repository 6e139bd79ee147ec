/*
 * Implements the window calls (create, destroy, query, show, move, order) on top of the shared
 * window table. Queries read and decode the table anew on every call, so two calls in a row can
 * see different states. Changes run as callbacks of update_window_table and pass their outcome out
 * through captured variables. Window procedures are not in the table but in a registry local to
 * the process, which creation and destruction keep in step with it. Top-level windows are ordered
 * by z, children by seq.
 */
#include "platform/win/windows.h"

#include <algorithm>
#include <atomic>

#include "platform/text/case.h"
#include "platform/win/errors.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_table.h"

namespace platform::win {
namespace {

Error no_window(Hwnd hwnd) {
  return Error{kErrorInvalidWindowHandle, "no window " + std::to_string(hwnd)};
}

// Copies the row, so the result outlives the table it came from. The process start time, z and seq
// are not carried over.
WindowInfo to_info(const WindowRecord& record) {
  WindowInfo info;
  info.hwnd = record.hwnd;
  info.process = record.process.pid;
  info.thread = record.thread;
  info.class_name = record.class_name;
  info.title = record.title;
  info.style = record.style;
  info.ex_style = record.ex_style;
  info.parent = record.parent;
  info.owner = record.owner;
  info.rect = record.rect;
  return info;
}

// Applies `change` to one window of the table; false when there is no such window. The
// table is written only when the window's row changed: every process rereads it after a
// write, and a call that asks for what already stands (the same text, a shown window
// shown) is made often.
bool change_window(Hwnd hwnd, const std::function<void(WindowTable&, WindowRecord&)>& change) {
  // The callback returns false both for a missing window and for an unchanged one, and the update
  // succeeds in both cases; only this flag tells them apart.
  bool found = false;
  auto written = update_window_table([&](WindowTable& table) {
    WindowRecord* window = table.find(hwnd);
    if (!window)
      return false;
    found = true;
    // Only the row is compared, so a callback that alters just the table's own fields, such as the
    // foreground, would not get them written.
    const WindowRecord before = *window;
    change(table, *window);
    return !(*window == before);
  });
  return written.ok() && found;
}

// Puts a top-level window above the others; one that is there already stays as it is.
void raise_window(WindowTable& table, WindowRecord& window) {
  const std::uint64_t top = table.top_z();
  if (window.z != 0 && window.z == top)
    return;  // z values are given out once each, so no other window shares the top one
  // The other rows keep their values: with z values 3, 5 and 7, raising the window at 3 gives it 8
  // and leaves a gap.
  window.z = top + 1;
}

// The pointers lead into table.windows, so they hold only while the table lives and no row is
// added or removed. Passing kNoWindow would collect the top-level windows.
std::vector<const WindowRecord*> children_in_order(const WindowTable& table, Hwnd parent) {
  std::vector<const WindowRecord*> children;
  for (const auto& window : table.windows)
    if (window.parent == parent)
      children.push_back(&window);
  std::sort(children.begin(), children.end(),
            [](const WindowRecord* a, const WindowRecord* b) { return a->seq < b->seq; });
  return children;
}

// Depth first, each window before its own children: if A has the children B and C, and B has D,
// the result for A is B, D, C. A itself is left out. The recursion ends because parent links form
// no ring, a rule that set_parent enforces.
void descendants(const WindowTable& table, Hwnd parent, std::vector<Hwnd>* out) {
  for (const WindowRecord* child : children_in_order(table, parent)) {
    out->push_back(child->hwnd);
    descendants(table, child->hwnd, out);
  }
}

std::vector<const WindowRecord*> top_level_in_z(const WindowTable& table) {
  std::vector<const WindowRecord*> top;
  for (const auto& window : table.windows)
    if (window.parent == kNoWindow)
      top.push_back(&window);
  // Topmost windows stay above the others, whichever was raised last.
  std::sort(top.begin(), top.end(), [](const WindowRecord* a, const WindowRecord* b) {
    const bool a_topmost = a->ex_style & WS_EX_TOPMOST;
    const bool b_topmost = b->ex_style & WS_EX_TOPMOST;
    if (a_topmost != b_topmost)
      return a_topmost;
    return a->z > b->z;
  });
  return top;
}

// Follows parents, not owners, so an owned top-level window is its own root. A missing parent ends
// the climb at the last window found; an unknown handle gives kNoWindow.
Hwnd root_of(const WindowTable& table, Hwnd hwnd) {
  const WindowRecord* window = table.find(hwnd);
  while (window && window->parent != kNoWindow) {
    const WindowRecord* parent = table.find(window->parent);
    if (!parent)
      break;
    window = parent;
  }
  return window ? window->hwnd : kNoWindow;
}

}  // namespace

Result<Hwnd> create_window(const CreateParams& params, WindowProc proc) {
  auto& queue = detail::ThreadQueue::current();
  auto reachable = queue.reachable();
  // Checked before the table is touched, so a thread that cannot be reached leaves neither a row
  // nor a registration.
  if (!reachable.ok())
    return reachable.error();
  Hwnd hwnd = kNoWindow;
  // The callback can only say whether to write, so the reason for a refusal leaves it through
  // these two variables.
  Error refused{};
  bool failed = false;
  auto written = update_window_table([&](WindowTable& table) {
    WindowRecord record;
    record.process = current_process();
    record.thread = queue.thread();
    record.class_name = params.class_name;
    record.title = params.title;
    record.style = params.style;
    record.ex_style = params.ex_style;
    record.owner = params.owner;
    // The style decides what params.parent means: the parent with WS_CHILD, otherwise the owner,
    // in which case it takes precedence over params.owner.
    if (params.style & WS_CHILD) {
      record.parent = params.parent;
      if (record.parent == kNoWindow || !table.find(record.parent)) {
        refused = Error{kErrorInvalidParameter, "a child window needs an existing parent"};
        failed = true;
        return false;
      }
    } else if (params.parent != kNoWindow) {
      record.owner = params.parent;
    }
    if (record.owner != kNoWindow && !table.find(record.owner)) {
      refused = no_window(record.owner);
      failed = true;
      return false;
    }
    record.rect = params.rect;
    record.seq = table.next_seq++;
    // A child keeps z 0 and is ordered by seq alone.
    if (record.parent == kNoWindow)
      record.z = table.top_z() + 1;
    // The counter moves on in the same update that adds the row, so no two processes get the same
    // handle: after 0x10010 comes 0x10012.
    record.hwnd = table.next_handle;
    table.next_handle += 2;
    hwnd = record.hwnd;
    // Known to this process before others can see it, so a send that comes at once finds it.
    detail::register_local_window(hwnd, queue.thread(), proc);
    table.windows.push_back(std::move(record));
    return true;
  });
  if (!written.ok()) {
    // The handle is set just before the registration, so a value here means that there is one to
    // undo, for example when writing the file failed.
    if (hwnd != kNoWindow)
      detail::unregister_local_window(hwnd);
    return written.error();
  }
  if (failed)
    return refused;
  // Runs after the update has released the table's lock, so the procedure can itself call
  // functions that change the table. By now the window is visible to other processes; a return of
  // -1 takes it back.
  if (proc && proc(hwnd, WM_CREATE, 0, 0) == -1) {
    // The creation fails either way; the error below says why.
    (void)destroy_window(hwnd);
    return Error{kErrorInvalidParameter, "the window refused its creation"};
  }
  return hwnd;
}

Result<void> destroy_window(Hwnd hwnd) {
  auto& queue = detail::ThreadQueue::current();
  auto local = detail::find_local_window(hwnd);
  // Without a local entry the table is asked only to choose between the two errors.
  if (!local)
    return is_window(hwnd)
               ? Result<void>(Error{kErrorAccessDenied, "the window belongs to another process"})
               : Result<void>(no_window(hwnd));
  if (local->thread != queue.thread())
    return Error{kErrorAccessDenied, "the window belongs to another thread"};

  auto table = read_window_table();
  // If the table cannot be read, the list stays at this one window, and its descendants get no
  // message here.
  std::vector<Hwnd> doomed{hwnd};
  if (table.ok())
    descendants(table.value(), hwnd, &doomed);
  // The procedures run before any row or registration goes, so a handler can still query its
  // window, and outside the table's lock, so it can change the table. Parents come before
  // children. Each entry is looked up afresh, because an earlier handler may have destroyed a
  // later window.
  for (Hwnd window : doomed) {
    auto mine = detail::find_local_window(window);
    if (mine && mine->thread == queue.thread() && *mine->proc)
      (*mine->proc)(window, WM_DESTROY, 0, 0);
  }
  // Starts as the known list, so the local clean-up below still runs when the update fails before
  // its callback.
  std::vector<Hwnd> removed = doomed;
  auto written = update_window_table([&](WindowTable& current) {
    // Works on the table as it stands now and follows owners as well, so the result can be longer
    // than `doomed`.
    removed = erase_windows(current, doomed);
    return true;
  });
  for (Hwnd window : removed) {
    auto mine = detail::find_local_window(window);
    // Timers and registrations are dropped only for windows of the calling thread, whose queue
    // this is.
    if (mine && mine->thread == queue.thread()) {
      queue.kill_timers_of(window);
      detail::unregister_local_window(window);
    }
  }
  detail::unregister_local_window(hwnd);
  if (!written.ok())
    return written.error();
  return Success{};
}

Result<void> set_window_proc(Hwnd hwnd, WindowProc proc) {
  if (!detail::replace_local_proc(hwnd, std::move(proc)))
    return no_window(hwnd);
  return Success{};
}

Result<WindowProc> get_window_proc(Hwnd hwnd) {
  auto local = detail::find_local_window(hwnd);
  // Another process's window has a row in the table but no procedure here, so it gets the same
  // error as an unknown handle.
  if (!local || !local->proc)
    return no_window(hwnd);
  return *local->proc;
}

bool is_window(Hwnd hwnd) {
  return get_window_info(hwnd).has_value();
}

std::optional<WindowInfo> get_window_info(Hwnd hwnd) {
  if (hwnd == kNoWindow)
    return std::nullopt;
  auto table = read_window_table();
  // A table that cannot be read looks like a missing window to the getters built on this function,
  // which then answer with empty or zero values.
  if (!table.ok())
    return std::nullopt;
  const WindowRecord* window = table.value().find(hwnd);
  if (!window)
    return std::nullopt;
  return to_info(*window);
}

ThreadId get_window_thread_process_id(Hwnd hwnd, ProcessId* process) {
  auto info = get_window_info(hwnd);
  // The caller may pass null when only the thread matters. An unknown window gives 0 for both.
  if (process)
    *process = info ? info->process : 0;
  return info ? info->thread : 0;
}

std::string get_window_text(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info ? info->title : std::string();
}

Result<void> set_window_text(Hwnd hwnd, std::string_view title) {
  if (!change_window(hwnd, [&](WindowTable&, WindowRecord& window) { window.title = title; }))
    return no_window(hwnd);
  return Success{};
}

std::string get_class_name(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info ? info->class_name : std::string();
}

Uint get_style(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info ? info->style : 0;
}

Result<void> set_style(Hwnd hwnd, Uint style) {
  if (!change_window(hwnd, [&](WindowTable&, WindowRecord& window) { window.style = style; }))
    return no_window(hwnd);
  return Success{};
}

Hwnd get_parent(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  if (!info)
    return kNoWindow;
  // A top-level window answers with its owner, if it has one, so a result here does not prove that
  // the window is a child. root_of and client_origin use the parent field alone.
  return info->parent != kNoWindow ? info->parent : info->owner;
}

Hwnd get_owner(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info ? info->owner : kNoWindow;
}

Result<Hwnd> set_parent(Hwnd hwnd, Hwnd new_parent) {
  Hwnd previous = kNoWindow;
  bool found = false;
  bool bad_parent = false;
  auto written = update_window_table([&](WindowTable& table) {
    WindowRecord* window = table.find(hwnd);
    if (!window)
      return false;
    found = true;
    if (new_parent != kNoWindow) {
      // A window cannot become a descendant of itself.
      for (Hwnd up = new_parent; up != kNoWindow;) {
        const WindowRecord* step = table.find(up);
        if (!step || up == hwnd) {
          bad_parent = true;
          return false;
        }
        up = step->parent;
      }
    }
    window = table.find(hwnd);
    previous = window->parent;
    window->parent = new_parent;
    // A fresh number puts the window last among its new siblings, even when the parent stays the
    // same.
    window->seq = table.next_seq++;
    if (new_parent == kNoWindow) {
      window->style &= ~WS_CHILD;
      // A window that becomes top-level starts above the others; the z it had may be 0 or long
      // outdated.
      window->z = table.top_z() + 1;
    } else {
      window->style |= WS_CHILD;
    }
    return true;
  });
  if (!written.ok())
    return written.error();
  // The refusals in the callback still count as a successful update, so the flags are tested after
  // the write error.
  if (!found)
    return no_window(hwnd);
  if (bad_parent)
    return Error{kErrorInvalidParameter, "the new parent is not a window or lies inside it"};
  return previous;
}

Hwnd get_root(Hwnd hwnd) {
  auto table = read_window_table();
  return table.ok() ? root_of(table.value(), hwnd) : kNoWindow;
}

std::vector<Hwnd> enum_windows() {
  std::vector<Hwnd> out;
  auto table = read_window_table();
  if (!table.ok())
    return out;
  for (const WindowRecord* window : top_level_in_z(table.value()))
    out.push_back(window->hwnd);
  return out;
}

std::vector<Hwnd> get_children(Hwnd parent) {
  std::vector<Hwnd> out;
  auto table = read_window_table();
  // Top-level windows have kNoWindow as their parent, so without this test they would all be
  // listed as children of no window.
  if (!table.ok() || parent == kNoWindow)
    return out;
  for (const WindowRecord* child : children_in_order(table.value(), parent))
    out.push_back(child->hwnd);
  return out;
}

std::vector<Hwnd> enum_child_windows(Hwnd parent) {
  std::vector<Hwnd> out;
  auto table = read_window_table();
  if (!table.ok() || parent == kNoWindow)
    return out;
  descendants(table.value(), parent, &out);
  return out;
}

Hwnd find_window(std::optional<std::string_view> class_name,
                 std::optional<std::string_view> title) {
  auto table = read_window_table();
  if (!table.ok())
    return kNoWindow;
  // Searched from the top down, so among several matches the one nearest the top wins. An absent
  // criterion matches every window, while an empty title matches only windows without one.
  for (const WindowRecord* window : top_level_in_z(table.value())) {
    if (class_name && !text::equals_ignore_case(window->class_name, *class_name))
      continue;
    if (title && !text::equals_ignore_case(window->title, *title))
      continue;
    return window->hwnd;
  }
  return kNoWindow;
}

bool show_window(Hwnd hwnd, int command) {
  bool was_visible = false;
  // The result is not used: an unknown window leaves was_visible at false, which is then the
  // answer.
  change_window(hwnd, [&](WindowTable& table, WindowRecord& window) {
    was_visible = window.style & WS_VISIBLE;
    switch (command) {
      case SW_HIDE:
        window.style &= ~WS_VISIBLE;
        // `return` leaves the callback without raising the window; the cases that `break` go on to
        // the raise below.
        return;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
        // WS_MAXIMIZE is left alone, so a maximised window that is minimised and then restored is
        // maximised again; a second SW_RESTORE makes it normal.
        window.style |= WS_VISIBLE | WS_MINIMIZE;
        return;
      case SW_SHOWMAXIMIZED:
        window.style = (window.style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
        break;
      case SW_SHOWNORMAL:
        window.style = (window.style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
        break;
      case SW_RESTORE:
        // From minimised back to what it was; from maximised to normal.
        if (window.style & WS_MINIMIZE)
          window.style = (window.style | WS_VISIBLE) & ~WS_MINIMIZE;
        else
          window.style = (window.style | WS_VISIBLE) & ~WS_MAXIMIZE;
        break;
      default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE and the rest
        window.style |= WS_VISIBLE;
        return;
    }
    // The commands that activate raise a top-level window.
    if (window.parent == kNoWindow)
      raise_window(table, window);
  });
  return was_visible;
}

bool is_window_visible(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info && info->visible();
}

bool is_iconic(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info && info->minimized();
}

bool is_zoomed(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info && info->maximized();
}

bool enable_window(Hwnd hwnd, bool enable) {
  bool was_disabled = false;
  change_window(hwnd, [&](WindowTable&, WindowRecord& window) {
    // The answer is the state before the call, true for disabled, as with EnableWindow on Windows.
    was_disabled = window.style & WS_DISABLED;
    if (enable)
      window.style &= ~WS_DISABLED;
    else
      window.style |= WS_DISABLED;
  });
  return was_disabled;
}

bool is_window_enabled(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info && info->enabled();
}

bool set_foreground_window(Hwnd hwnd) {
  bool found = false;
  auto written = update_window_table([&](WindowTable& table) {
    // A child makes its top-level window the foreground. For an unknown handle the root is
    // kNoWindow, which no row has, so the lookup below fails.
    Hwnd root = root_of(table, hwnd);
    WindowRecord* window = table.find(root);
    if (!window)
      return false;
    found = true;
    const WindowRecord before = *window;
    const bool was_foreground = table.foreground == root;
    table.foreground = root;
    raise_window(table, *window);
    // The foreground lies outside the row, so it needs its own test; this is why change_window is
    // not used here.
    return !was_foreground || !(*window == before);
  });
  return written.ok() && found;
}

Hwnd get_foreground_window() {
  auto table = read_window_table();
  return table.ok() ? table.value().foreground : kNoWindow;
}

bool bring_window_to_top(Hwnd hwnd) {
  bool found = false;
  auto written = update_window_table([&](WindowTable& table) {
    WindowRecord* window = table.find(root_of(table, hwnd));
    if (!window)
      return false;
    found = true;
    const WindowRecord before = *window;
    // Raises the root of a child, not the child itself, and leaves the foreground as it is.
    raise_window(table, *window);
    return !(*window == before);
  });
  return written.ok() && found;
}

Rect get_window_rect(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info ? info->rect : Rect{};
}

bool move_window(Hwnd hwnd, const Rect& rect) {
  return change_window(hwnd, [&](WindowTable&, WindowRecord& window) { window.rect = rect; });
}

namespace {

// Held per process and not in the table, so set_screen_size affects only the process that calls
// it.
std::atomic<int> g_screen_width{1920};
std::atomic<int> g_screen_height{1080};

// Where the client area of `hwnd` starts on the screen.
std::pair<int, int> client_origin(Hwnd hwnd) {
  int x = 0;
  int y = 0;
  for (Hwnd at = hwnd; at != kNoWindow;) {
    auto info = get_window_info(at);
    if (!info)
      break;
    // A child's rect is relative to its parent, so the offsets add up: a window at (100, 50) with
    // a child at (10, 20) puts the child's origin at (110, 70). No frame or caption is counted.
    x += info->rect.left;
    y += info->rect.top;
    at = info->parent;
  }
  return {x, y};
}

Rect shifted(const Rect& rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace

bool set_window_pos(Hwnd hwnd, Hwnd insert_after, const Rect& rect, Uint flags) {
  const bool changed = change_window(hwnd, [&](WindowTable& table, WindowRecord& window) {
    if (!(flags & SWP_NOMOVE)) {
      // The old size is taken before left and top change, so a move alone keeps it.
      const int width = window.rect.width();
      const int height = window.rect.height();
      window.rect.left = rect.left;
      window.rect.top = rect.top;
      window.rect.right = rect.left + width;
      window.rect.bottom = rect.top + height;
    }
    // Measured from the left and top that the step above may have set, so the move has to come
    // first. From {0, 0, 100, 50} with rect {10, 20, 40, 60}, the move gives {10, 20, 110, 70} and
    // the size then {10, 20, 40, 60}.
    if (!(flags & SWP_NOSIZE)) {
      window.rect.right = window.rect.left + rect.width();
      window.rect.bottom = window.rect.top + rect.height();
    }
    // Leaves only the callback; a move or resize made above is still saved.
    if (flags & SWP_NOZORDER)
      return;
    if (insert_after == HWND_TOPMOST)
      window.ex_style |= WS_EX_TOPMOST;
    else if (insert_after == HWND_NOTOPMOST)
      window.ex_style &= ~WS_EX_TOPMOST;
    // top_level_in_z compares the topmost style before z, so HWND_TOP lifts an ordinary window
    // above its equals but not above a topmost one.
    if (insert_after == HWND_TOPMOST || insert_after == HWND_TOP)
      raise_window(table, window);
  });
  return changed;
}

bool is_topmost(Hwnd hwnd) {
  auto info = get_window_info(hwnd);
  return info && (info->ex_style & WS_EX_TOPMOST);
}

Rect screen_rect() {
  return {0, 0, g_screen_width.load(), g_screen_height.load()};
}

void set_screen_size(int width, int height) {
  g_screen_width = width;
  g_screen_height = height;
}

Rect client_to_screen(Hwnd hwnd, const Rect& rect) {
  // An unknown window has the origin (0, 0), so the rectangle comes back unchanged.
  const auto [x, y] = client_origin(hwnd);
  return shifted(rect, x, y);
}

Rect screen_to_client(Hwnd hwnd, const Rect& rect) {
  const auto [x, y] = client_origin(hwnd);
  return shifted(rect, -x, -y);
}

}  // namespace platform::win

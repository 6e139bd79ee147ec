/*
 * Joins desktop windows to their C++ objects. After create has made a window it enters the object
 * in a map by handle; from then on route looks the object up for a message and hands it to the
 * virtual window_proc, until destroy or WM_DESTROY takes the entry out. The map is shared by the
 * process under a mutex that is not held while window_proc runs, so a handler may look windows up
 * again. Size, style and text are asked of platform::win on each call rather than cached here.
 */
#include "platform/ui/windows/window.h"

#include <map>
#include <mutex>

#include "platform/mutex.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/window_icons.h"
#include "platform/win/messages.h"

namespace platform::ui {
namespace {

platform::Mutex objects_mutex;
std::map<Hwnd, Window*> objects ATELION_GUARDED_BY(objects_mutex);
// Focus and key state are per thread, so UI threads do not see one another's and no lock is
// needed.
thread_local Hwnd focus = kNoWindow;
thread_local bool shift_held = false;
thread_local bool control_held = false;

}  // namespace

// The derived part is already gone here, so a message arriving while the window is destroyed
// reaches Window::window_proc, not an override.
Window::~Window() {
  if (hwnd_ != kNoWindow && win::is_window(hwnd_))
    // A window that is gone already needs no destroying.
    (void)destroy();
}

Result<void> Window::create(const win::CreateParams& params, int id) {
  id_ = id;
  // The procedure finds this object by handle: the handle is only known once made.
  auto made = win::create_window(params, &Window::route);
  if (!made.ok())
    return made.error();
  hwnd_ = made.value();
  {
    platform::MutexLock lock(objects_mutex);
    objects[hwnd_] = this;
  }
  // Sent once the object is in the map, so that window_proc sees a WM_CREATE; one that came
  // earlier was answered 0 by route.
  send(win::WM_CREATE);
  return Success{};
}

Result<void> Window::destroy() {
  // Copied first, because route clears hwnd_ when WM_DESTROY arrives and the clean-up below still
  // needs the handle.
  Hwnd hwnd = hwnd_;
  if (hwnd == kNoWindow)
    return Success{};
  // Dropped directly rather than through set_focus, so the window gets no WM_KILLFOCUS on its way
  // out.
  if (focus == hwnd)
    focus = kNoWindow;
  auto result = win::destroy_window(hwnd);
  forget_window_icons(hwnd);
  // Locked only after destroy_window: route takes the same mutex for messages that arrive during
  // that call.
  platform::MutexLock lock(objects_mutex);
  objects.erase(hwnd);
  hwnd_ = kNoWindow;
  return result;
}

Window* Window::from_handle(Hwnd hwnd) {
  platform::MutexLock lock(objects_mutex);
  auto found = objects.find(hwnd);
  return found == objects.end() ? nullptr : found->second;
}

LResult Window::route(Hwnd hwnd, Uint message, WParam wparam, LParam lparam) {
  Window* window = from_handle(hwnd);
  if (!window)
    return 0;  // WM_CREATE from create_window comes before the object is known
  // A click gives a child window the focus before it handles the click.
  if (message == WM_LBUTTONDOWN && (win::get_style(hwnd) & win::WS_CHILD))
    set_focus(hwnd);
  LResult result = window->window_proc(message, wparam, lparam);
  // Unregistered after window_proc, so the WM_DESTROY handler can still use the handle. The object
  // must outlive that handler, as hwnd_ is written here.
  if (message == win::WM_DESTROY) {
    platform::MutexLock lock(objects_mutex);
    objects.erase(hwnd);
    window->hwnd_ = kNoWindow;
  }
  return result;
}

Window* Window::parent_window() const {
  return from_handle(win::get_parent(hwnd_));
}

LResult Window::send(Uint message, WParam wparam, LParam lparam) const {
  return win::send_message(hwnd_, message, wparam, lparam);
}

std::string Window::text() const {
  return win::get_window_text(hwnd_);
}
void Window::set_text(std::string_view text) {
  // Only a missing window fails, and then there is no text to show.
  (void)win::set_window_text(hwnd_, text);
  invalidate();
}
Uint Window::style() const {
  return win::get_style(hwnd_);
}
Rect Window::rect() const {
  return win::get_window_rect(hwnd_);
}

int Window::client_top() const {
  Uint s = style();
  // WS_CAPTION is made of more than one bit, so the whole mask is compared; a window with just a
  // border has no caption.
  return (!(s & win::WS_CHILD) && (s & win::WS_CAPTION) == win::WS_CAPTION) ? kCaptionHeightPx : 0;
}

Rect Window::client_rect() const {
  Rect r = rect();
  // A captioned top-level window of 200 x 120 gives (0, 0, 200, 96), as the caption takes 24.
  return Rect{0, 0, r.width(), r.height() - client_top()};
}

void Window::move(const Rect& rect) {
  win::move_window(hwnd_, rect);
  // Goes out even when only the position changed.
  send(win::WM_SIZE, 0, make_point_lparam(rect.width(), rect.height()));
}

bool Window::visible() const {
  return win::is_window_visible(hwnd_);
}
void Window::show(bool visible) {
  win::show_window(hwnd_, visible ? win::SW_SHOW : win::SW_HIDE);
}
void Window::set_icon(const Image& icon, bool big) {
  // The receiver gets a pointer to the caller's image, good only until send returns.
  send(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LParam>(&icon));
}

bool Window::enabled() const {
  return win::is_window_enabled(hwnd_);
}
void Window::enable(bool enabled) {
  win::enable_window(hwnd_, enabled);
}

bool Window::on_erase_background(Canvas& canvas) {
  Rect r = rect();
  canvas.fill_rect(Rect{0, 0, r.width(), r.height()}, visual_manager().colours().face);
  return true;
}

void Window::on_paint(Canvas& canvas) {
  if (client_top() == 0)
    return;
  // The caption bar of a top-level window, in the visual manager's colours.
  const auto& colours = visual_manager().colours();
  Rect bar{0, 0, rect().width(), kCaptionHeightPx};
  canvas.fill_rect(bar, colours.frame);
  canvas.select_font(Font{"Microsoft Sans Serif", 12, 400, false});
  canvas.set_text_colour(colours.caption_text);
  int text_left = 8;
  // The window's icon at the caption's left, in the small size.
  if (const Image icon = shown_icon(hwnd_); !icon.empty()) {
    // (24 - 16) / 2 = 4, so the icon fills (4, 4) to (20, 20) and the text starts at 24; without
    // an icon it starts at 8.
    const int top = (kCaptionHeightPx - kSmallIconPx) / 2;
    canvas.draw_image(icon, Rect{4, top, 4 + kSmallIconPx, top + kSmallIconPx});
    text_left = 4 + kSmallIconPx + 4;
  }
  canvas.draw_text(text(), Rect{text_left, 0, bar.right - 8, bar.bottom},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

LResult Window::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case win::WM_ERASEBKGND:
      return 1;
    // A null lparam leaves the stored icon as it is. Otherwise the image is copied, so the sender
    // may drop its own afterwards.
    case WM_SETICON:
      // lparam: the icon, in this process only.
      if (const auto* icon = reinterpret_cast<const Image*>(lparam))
        set_window_icon(hwnd_, static_cast<int>(wparam), *icon);
      return 0;
    default:
      return 0;
  }
}

void Window::notify_parent(int notice) const {
  win::send_message(win::get_parent(hwnd_), win::WM_COMMAND, make_command_wparam(id_, notice),
                    static_cast<LParam>(hwnd_));
}

LResult Window::notify_parent_code(int code) const {
  // Lives on this stack frame: the parent must read it during the call and keep no pointer to it.
  NotifyHeader header{hwnd_, id_, code};
  return win::send_message(win::get_parent(hwnd_), WM_NOTIFY, static_cast<WParam>(id_),
                           reinterpret_cast<LParam>(&header));
}

Hwnd set_focus(Hwnd hwnd) {
  Hwnd previous = focus;
  if (previous == hwnd)
    return previous;
  // Set before the messages go out, so handlers that call get_focus already see the new window.
  focus = hwnd;
  if (previous != kNoWindow)
    win::send_message(previous, win::WM_KILLFOCUS, hwnd, 0);
  if (hwnd != kNoWindow)
    win::send_message(hwnd, win::WM_SETFOCUS, previous, 0);
  return previous;
}

Hwnd get_focus() {
  return focus;
}

// Only Shift and Control are tracked: other keys read as up, and set_key_down ignores them.
bool key_down(int vk) {
  return vk == VK_SHIFT ? shift_held : vk == VK_CONTROL ? control_held : false;
}

void set_key_down(int vk, bool down) {
  if (vk == VK_SHIFT)
    shift_held = down;
  if (vk == VK_CONTROL)
    control_held = down;
}

Window* get_dlg_item(Hwnd parent, int id) {
  // The first match wins; children without a Window object are passed over.
  for (Hwnd child : win::get_children(parent))
    if (Window* window = Window::from_handle(child); window && window->id() == id)
      return window;
  return nullptr;
}

}  // namespace platform::ui

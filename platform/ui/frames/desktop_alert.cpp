/*
 * Shows a small fixed-size pop-up that goes away after a click on its link, a timer or WM_CLOSE.
 * The parameters are stored first, and creation, painting and clicks all read that copy. Painting
 * and hit testing both ask link_rect, so the underlined text and the clickable area cannot drift
 * apart. Every way of closing ends in destroy().
 */
#include "platform/ui/frames/desktop_alert.h"

#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

constexpr int kAlertWidthPx = 300;
constexpr int kAlertHeightPx = 110;
constexpr int kSmallCaptionPx = 16;
constexpr int kIconPx = 32;

Font alert_font() {
  return Font{"Microsoft Sans Serif", 12, 400, false};
}

}  // namespace

// The parameters are moved in before the window is created, since its title and owner come from
// them. When creation fails the error is returned and no timer is set.
Result<void> DesktopAlert::show_alert(DesktopAlertParams params) {
  params_ = std::move(params);
  win::CreateParams create_params;
  create_params.class_name = kDesktopAlertClass;
  create_params.title = params_.caption;
  create_params.style = win::WS_POPUP | win::WS_VISIBLE;
  create_params.owner = params_.owner;
  create_params.rect = Rect{0, 0, kAlertWidthPx, kAlertHeightPx};
  auto made = create(create_params);
  if (!made.ok())
    return made;
  if (params_.auto_close_ms)
    win::set_timer(hwnd(), kAlertCloseTimerId, params_.auto_close_ms);
  return Success{};
}

// Measured from the bottom left, beside the icon column. A text of 80 x 12 gives left 32 + 16 = 48
// and top 110 - 12 - 10 = 88, so the rectangle is {48, 88, 128, 100}. Without a link text it is
// empty.
Rect DesktopAlert::link_rect() const {
  if (params_.link_text.empty())
    return Rect{};
  Size size = measure_text(alert_font(), params_.link_text);
  int left = kIconPx + 16;
  int top = kAlertHeightPx - size.cy - 10;
  return Rect{left, top, left + size.cx, top + size.cy};
}

// The command is posted, not sent, so the owner handles it from its message loop after this call.
// A command of 0 posts nothing, but the pop-up still closes.
void DesktopAlert::click_link() {
  if (params_.link_command)
    // A window gone meanwhile has no use for the message.
    (void)win::post_message(params_.owner, win::WM_COMMAND,
                            static_cast<WParam>(params_.link_command), 0);
  // A window that is gone already needs no destroying.
  (void)destroy();
}

LResult DesktopAlert::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case win::WM_TIMER:
      if (wparam == kAlertCloseTimerId) {
        // A window timer repeats until it is killed, and killing it needs the handle, so this
        // comes before destroy().
        win::kill_timer(hwnd(), kAlertCloseTimerId);
        // A window that is gone already needs no destroying.
        (void)destroy();
      }
      return 0;
    case WM_LBUTTONUP:
      if (contains(link_rect(), point_from_lparam(lparam)))
        click_link();
      return 0;
    case win::WM_CLOSE:
      // A window that is gone already needs no destroying.
      (void)destroy();
      return 0;
    default:
      return Window::window_proc(message, wparam, lparam);
  }
}

void DesktopAlert::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r{0, 0, kAlertWidthPx, kAlertHeightPx};
  canvas.fill_rect(r, colours.window);
  canvas.frame_rect(r, colours.border);
  int caption = params_.small_caption ? kSmallCaptionPx : kCaptionHeightPx;
  canvas.fill_rect(Rect{0, 0, r.right, caption}, colours.accent);
  canvas.select_font(alert_font());
  canvas.set_text_colour(colours.highlighted_text == 0 ? rgb(255, 255, 255) : colours.window);
  canvas.draw_text(params_.caption, Rect{6, 0, r.right, caption},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!params_.icon.empty())
    canvas.draw_image(params_.icon, Rect{8, caption + 8, 8 + kIconPx, caption + 8 + kIconPx});
  canvas.set_text_colour(colours.text);
  canvas.draw_text(params_.text, Rect{kIconPx + 16, caption + 8, r.right - 8, r.bottom - 30},
                   DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // Without a link text the rectangle is all zeros, and the underline shrinks to no length at y =
  // -1, outside the window.
  Rect link = link_rect();
  canvas.set_text_colour(rgb(0, 102, 204));
  canvas.draw_text(params_.link_text, link, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  canvas.select_pen(Pen{rgb(0, 102, 204)});
  canvas.move_to(link.left, link.bottom - 1);
  canvas.line_to(link.right, link.bottom - 1);
}

}  // namespace platform::ui

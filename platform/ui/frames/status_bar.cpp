/*
 * Keeps a row of panes, lays them out from left to right, paints them and turns clicks into
 * commands for the parent window. The other add methods go through add_text_pane, and later
 * changes find their pane by id. Painting and click testing both ask pane_rect for the layout, so
 * they agree on where a pane lies. start_animation sets a timer, whose WM_TIMER messages step the
 * frame and repaint until stop_animation kills it.
 */
#include "platform/ui/frames/status_bar.h"

#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

constexpr int kPanePaddingPx = 8;

}  // namespace

StatusPane& StatusBar::add_text_pane(int id, std::string label, std::string text, int command) {
  StatusPane pane;
  pane.id = id;
  pane.label = std::move(label);
  pane.text = std::move(text);
  pane.command = command;
  panes_.push_back(std::move(pane));
  invalidate();
  // The reference points into panes_, so adding another pane may invalidate it; keep the id
  // instead.
  return panes_.back();
}

StatusPane& StatusBar::add_picture_pane(int id, Image picture, Colour transparent, int command) {
  picture.detach();
  picture.make_transparent(transparent);
  StatusPane& pane = add_text_pane(id, "", "", command);
  pane.picture = std::move(picture);
  return pane;
}

StatusPane& StatusBar::add_animation_pane(int id, std::string label, std::string text, Image strip,
                                          int frame_width_px, Colour transparent, Uint period_ms,
                                          int command) {
  StatusPane& pane = add_text_pane(id, std::move(label), std::move(text), command);
  // Only whole frames are cut: a 50-pixel strip with 16-pixel frames gives those at 0, 16 and 32,
  // and the last 2 pixels are dropped. A width of 0 would never advance x, hence the check.
  if (frame_width_px > 0)
    for (int x = 0; x + frame_width_px <= strip.width(); x += frame_width_px) {
      Image frame = strip.crop(Rect{x, 0, x + frame_width_px, strip.height()});
      frame.make_transparent(transparent);
      pane.frames.push_back(std::move(frame));
    }
  pane.frame_period_ms = period_ms;
  return pane;
}

StatusPane* StatusBar::find_pane(int id) {
  for (auto& pane : panes_)
    if (pane.id == id)
      return &pane;
  return nullptr;
}

bool StatusBar::set_pane_text(int id, std::string text) {
  StatusPane* pane = find_pane(id);
  if (!pane)
    return false;
  pane->text = std::move(text);
  invalidate();
  return true;
}

bool StatusBar::show_pane(int id, bool visible) {
  StatusPane* pane = find_pane(id);
  if (pane)
    pane->visible = visible;
  return pane != nullptr;
}

bool StatusBar::start_animation(int id) {
  StatusPane* pane = find_pane(id);
  // A pane without frames is refused because WM_TIMER takes the frame number modulo the frame
  // count.
  if (!pane || pane->frames.empty())
    return false;
  // The pane's id doubles as the timer's id, which is how WM_TIMER finds the pane. A second start
  // leaves the running timer alone.
  if (!pane->animating)
    win::set_timer(hwnd(), static_cast<Uint>(id), pane->frame_period_ms);
  pane->animating = true;
  return true;
}

bool StatusBar::stop_animation(int id) {
  StatusPane* pane = find_pane(id);
  if (!pane)
    return false;
  if (pane->animating)
    win::kill_timer(hwnd(), static_cast<Uint>(id));
  pane->animating = false;
  pane->current_frame = 0;
  invalidate();
  return true;
}

int StatusBar::pane_width(const StatusPane& pane) const {
  if (pane.width_px > 0)
    return pane.width_px;
  // With frames 16 pixels wide and words 30 pixels wide, this comes to 16 + 16 + 4 + 30 = 66.
  int width = 2 * kPanePaddingPx;
  if (!pane.picture.empty())
    width += pane.picture.width();
  if (!pane.frames.empty())
    width += pane.frames.front().width() + 4;
  std::string words = pane.label.empty() ? pane.text : pane.label + " " + pane.text;
  if (!words.empty())
    width += measure_text(font(), words).cx;
  return width;
}

Rect StatusBar::pane_rect(int id) const {
  int x = 0;
  int height = client_rect().height();
  for (const auto& pane : panes_) {
    // A hidden pane takes no room, so those after it move left.
    if (!pane.visible)
      continue;
    int width = pane_width(pane);
    if (pane.id == id)
      return Rect{x, 0, x + width, height};
    x += width;
  }
  return Rect{};
}

LResult StatusBar::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case win::WM_TIMER:
      // A tick that arrives after stop_animation finds animating false and changes nothing.
      if (StatusPane* pane = find_pane(static_cast<int>(wparam)); pane && pane->animating) {
        pane->current_frame = (pane->current_frame + 1) % static_cast<int>(pane->frames.size());
        invalidate();
      }
      return 0;
    case WM_LBUTTONUP: {
      Point p = point_from_lparam(lparam);
      for (const auto& pane : panes_)
        if (pane.command && contains(pane_rect(pane.id), p))
          win::send_message(win::get_parent(hwnd()), win::WM_COMMAND,
                            static_cast<WParam>(pane.command), 0);
      return 0;
    }
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void StatusBar::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.accent);
  canvas.select_font(font());
  canvas.set_text_colour(colours.status_text);
  for (const auto& pane : panes_) {
    if (!pane.visible)
      continue;
    Rect at = pane_rect(pane.id);
    int x = at.left + kPanePaddingPx;
    const Image* picture = !pane.picture.empty()  ? &pane.picture
                           : !pane.frames.empty() ? &pane.frames[pane.current_frame]
                                                  : nullptr;
    if (picture) {
      // Centres the picture: 16 pixels high in a 24-pixel bar, it starts at row 4.
      int top = (r.height() - picture->height()) / 2;
      canvas.draw_image(*picture, Rect{x, top, x + picture->width(), top + picture->height()});
      x += picture->width() + 4;
    }
    std::string words = pane.label.empty() ? pane.text : pane.label + " " + pane.text;
    canvas.draw_text(words, Rect{x, 0, at.right, r.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

}  // namespace platform::ui

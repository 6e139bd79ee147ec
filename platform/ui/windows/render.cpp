/*
 * Paints a window and its visible descendants into an image, depth first: each window paints
 * itself before its children, so they appear on top of it. render_window() sizes the image from
 * the window's rectangle, and save_window_png() checks the handle before rendering.
 */
#include "platform/ui/windows/render.h"

#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/window.h"

namespace platform::ui {
namespace {

void paint_tree(Canvas& canvas, Hwnd hwnd) {
  Window* window = Window::from_handle(hwnd);
  // A true answer ends this branch: neither the background nor the children are painted here.
  if (window && window->paint_covered(canvas))
    return;
  Rect r = win::get_window_rect(hwnd);
  int client_top = 0;
  if (window) {
    window->on_erase_background(canvas);
    window->on_paint(canvas);
    client_top = window->client_top();
  } else {
    canvas.fill_rect(Rect{0, 0, r.width(), r.height()}, visual_manager().colours().face);
  }
  // A minimised window shows only what it paints itself (its icon).
  if (win::is_iconic(hwnd))
    return;
  for (Hwnd child : win::get_children(hwnd)) {
    auto info = win::get_window_info(child);
    if (!info || !info->visible())
      continue;
    Rect at = info->rect;
    // The child's rectangle is shifted down by the parent's client_top: with client_top 20, a
    // child at top 10 lands at 30. Each push needs its pop, or the next sibling would be placed
    // inside this child.
    canvas.push(Rect{at.left, at.top + client_top, at.right, at.bottom + client_top});
    paint_tree(canvas, child);
    canvas.pop();
  }
}

}  // namespace

Image render_window(Hwnd hwnd) {
  Rect r = win::get_window_rect(hwnd);
  Image image(r.width(), r.height(), visual_manager().colours().face);
  {
    Canvas canvas(image);
    paint_tree(canvas, hwnd);
  }
  return image;
}

Result<void> save_window_png(Hwnd hwnd, const std::filesystem::path& path) {
  if (!win::is_window(hwnd))
    return Error{kErrorImageIo, "no window " + std::to_string(hwnd) + " to render"};
  return render_window(hwnd).save_png(path);
}

}  // namespace platform::ui

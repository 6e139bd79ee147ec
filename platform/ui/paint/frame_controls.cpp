/*
 * Draws 3D button faces, arrows and dotted focus borders out of small filled rectangles, and
 * shortens file paths to a pixel width. draw_frame_control works in layers: the face, then the
 * edge, then for DFC_SCROLL the arrow, each over the one before. compact_path gives up the folder
 * part first and keeps the file name whole as long as it can, judging each attempt with
 * measure_text.
 */
#include "platform/ui/paint/frame_controls.h"

#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/ui/paint/system_colours.h"

namespace platform::ui {
namespace {

// Two-pixel 3D edge: outer and inner lines on the top-left, then the bottom-right.
void edge(Canvas& canvas, const Rect& r, bool sunken) {
  Colour outer_light = sunken ? get_sys_color(COLOR_3DDKSHADOW) : get_sys_color(COLOR_3DLIGHT);
  Colour inner_light = sunken ? get_sys_color(COLOR_BTNSHADOW) : get_sys_color(COLOR_BTNHIGHLIGHT);
  Colour outer_dark = sunken ? get_sys_color(COLOR_BTNHIGHLIGHT) : get_sys_color(COLOR_3DDKSHADOW);
  Colour inner_dark = sunken ? get_sys_color(COLOR_3DLIGHT) : get_sys_color(COLOR_BTNSHADOW);
  // rt and b are the last column and row inside r, while a Rect's right and bottom lie one past,
  // hence the + 1 in the calls. The dark lines are drawn last and so own the top-right and
  // bottom-left corners.
  int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
  canvas.fill_rect(Rect{l, t, rt + 1, t + 1}, outer_light);
  canvas.fill_rect(Rect{l, t, l + 1, b + 1}, outer_light);
  canvas.fill_rect(Rect{l + 1, t + 1, rt, t + 2}, inner_light);
  canvas.fill_rect(Rect{l + 1, t + 1, l + 2, b}, inner_light);
  canvas.fill_rect(Rect{l, b, rt + 1, b + 1}, outer_dark);
  canvas.fill_rect(Rect{rt, t, rt + 1, b + 1}, outer_dark);
  canvas.fill_rect(Rect{l + 1, b - 1, rt, b}, inner_dark);
  canvas.fill_rect(Rect{rt - 1, t + 1, rt, b}, inner_dark);
}

std::size_t last_separator(std::string_view path) {
  return path.find_last_of("\\/");
}

}  // namespace

void draw_frame_control(Canvas& canvas, const Rect& r, Uint type, Uint state) {
  bool pushed = state & DFCS_PUSHED;
  canvas.fill_rect(r, get_sys_color(COLOR_BTNFACE));
  edge(canvas, r, pushed);
  if (type != DFC_SCROLL)
    return;
  // A solid triangle pointing the arrow's way, centred on the face: lines of 1, 3, 5, ...
  // pixels from its tip to its base.
  int shift = pushed ? 1 : 0;
  // A 16 by 16 button gives 4, so the triangle has lines of 7, 5, 3 and 1 pixels, with the base at
  // i = 0.
  int half = std::max(2, std::min(r.width(), r.height()) / 4);
  int cx = r.left + r.width() / 2 + shift;
  int top = r.top + (r.height() - half) / 2 + shift;
  int left = r.left + (r.width() - half) / 2 + shift;
  int cy = r.top + r.height() / 2 + shift;
  Colour ink =
      (state & DFCS_INACTIVE) ? get_sys_color(COLOR_GRAYTEXT) : get_sys_color(COLOR_BTNTEXT);
  for (int i = 0; i < half; ++i) {
    const int reach = half - 1 - i;  // half the length of line i, counted from the base
    // Only the low two bits choose the direction, so flags such as DFCS_PUSHED do not disturb it.
    switch (state & 0x3) {
      case DFCS_SCROLLUP:
        canvas.fill_rect(Rect{cx - half + i + 1, top + half - 1 - i, cx + half - i, top + half - i},
                         ink);
        break;
      case DFCS_SCROLLDOWN:
        canvas.fill_rect(Rect{cx - half + i + 1, top + i, cx + half - i, top + i + 1}, ink);
        break;
      case DFCS_SCROLLLEFT:
        canvas.fill_rect(Rect{left + half - 1 - i, cy - reach, left + half - i, cy + reach + 1},
                         ink);
        break;
      default:
        canvas.fill_rect(Rect{left + i, cy - reach, left + i + 1, cy + reach + 1}, ink);
        break;
    }
  }
}

void draw_focus_rect(Canvas& canvas, const Rect& r) {
  if (r.width() <= 0 || r.height() <= 0)
    return;
  auto dot = [&](int x, int y) { canvas.fill_rect(Rect{x, y, x + 1, y + 1}, rgb(0, 0, 0)); };
  // Every other pixel, counted around the border from the top-left corner.
  for (int x = r.left; x < r.right; x += 2) {
    dot(x, r.top);
    if ((x - r.left + r.height() - 1) % 2 == 0)
      dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    if ((y - r.top) % 2 == 0)
      dot(r.left, y);
    if ((y - r.top + r.width() - 1) % 2 == 0)
      dot(r.right - 1, y);
  }
}

std::string compact_path(const Font& font, std::string_view path, int width_px) {
  if (measure_text(font, path).cx <= width_px)
    return std::string(path);
  std::size_t cut = last_separator(path);
  if (cut == std::string_view::npos)
    return ellipsize(font, path, width_px);
  std::string_view name = path.substr(cut);  // with its separator
  // Keep as much of the front as fits before "..." and the name.
  std::u32string front = text::utf8_to_utf32(path.substr(0, cut));
  // front is UTF-32, so a cut falls between code points. At least one character gives way to the
  // dots: "C:\docs\report.txt" may become "C:\do...\report.txt".
  for (std::size_t keep = front.size(); keep-- > 0;) {
    std::string candidate = text::utf32_to_utf8(front.substr(0, keep)) + "..." + std::string(name);
    if (measure_text(font, candidate).cx <= width_px)
      return candidate;
  }
  // Reached when even "..." and the name are too wide, or when nothing stands before the
  // separator; the name is then cut at its end if need be.
  return ellipsize(font, "..." + std::string(name), width_px);
}

}  // namespace platform::ui

/*
 * Draws shapes, text and pictures onto an Image through a cairo context, and measures text without
 * needing a target. The selected pen, brush, font and text colour sit in the Canvas and reach
 * cairo only when something is drawn with them. Text goes through draw_text, which strips
 * mnemonics, splits or shortens lines, places them and hands each to show_line. Measuring and
 * drawing both set the font through apply_font, so they pick the same face for the same string.
 */
#include "platform/ui/paint/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <memory>

namespace platform::ui {
namespace {

constexpr const char* kCjkFace = "Noto Sans CJK SC";

// One such byte switches the whole text to the CJK face, not just that character. "é" starts with
// 0xC3 and stays in the font's own face; "中" starts with 0xE4 and switches.
bool needs_cjk(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0xE2)  // lead byte of U+2000 and above: CJK, full-width forms, symbols
      return true;
  return false;
}

// Code-point boundaries of UTF-8 text.
std::vector<std::size_t> boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      out.push_back(i);
  out.push_back(text.size());
  return out;
}

void apply_font(cairo_t* cr, const Font& font, std::string_view text) {
  cairo_select_font_face(cr, face_for(font, text).c_str(),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.height_px);
}

// A scratch context to measure text without a target.
cairo_t* measuring_context() {
  // Each thread reuses a context of its own. It still holds the last caller's font, so the font
  // must be set anew before measuring.
  thread_local std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), cairo_surface_destroy);
  thread_local std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                                     cairo_destroy);
  return cr.get();
}

// "&File" becomes "File" and "A&&B" becomes "A&B"; a lone "&" at the end is dropped.
std::string strip_prefix(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      out += text[++i];
      continue;
    }
    if (text[i] != '&')
      out += text[i];
  }
  return out;
}

std::vector<std::string> wrap(const Font& font, std::string_view text, int width, bool word_break) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= lets through the empty piece after a final newline: "a\n" gives two lines, and an empty
  // text gives one.
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (!word_break || measure_text(font, line).cx <= width) {
      lines.emplace_back(line);
    } else {
      // Break between characters: Chinese has no spaces to break at.
      auto cuts = boundaries(line);
      std::size_t from = 0;
      for (std::size_t k = 1; k < cuts.size(); ++k) {
        // With 12-pixel characters and a width of 30, the third one brings the run to 36, so the
        // line ends after two. The test on from keeps at least one character on a line, even when
        // that character is wider than the width.
        if (measure_text(font, line.substr(from, cuts[k] - from)).cx > width &&
            cuts[k - 1] > from) {
          lines.emplace_back(line.substr(from, cuts[k - 1] - from));
          from = cuts[k - 1];
        }
      }
      lines.emplace_back(line.substr(from));
    }
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string face_for(const Font& font, std::string_view text) {
  return needs_cjk(text) ? kCjkFace : font.face;
}

Size measure_text(const Font& font, std::string_view text) {
  cairo_t* cr = measuring_context();
  apply_font(cr, font, text);
  std::string copy(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, copy.c_str(), &extents);
  cairo_font_extents_t font_extents;
  cairo_font_extents(cr, &font_extents);
  // The advance, unlike the ink width, counts trailing spaces. Adding 0.5 rounds to the nearest
  // pixel, so 23.6 gives 24.
  return Size{static_cast<int>(extents.x_advance + 0.5),
              static_cast<int>(font_extents.height + 0.5)};
}

std::string ellipsize(const Font& font, std::string_view text, int width_px) {
  if (measure_text(font, text).cx <= width_px)
    return std::string(text);
  auto cuts = boundaries(text);
  // Drops one character at a time from the end, never splitting a UTF-8 sequence. At k == 0 only
  // "..." is left, and it is returned even if it is too wide.
  for (std::size_t k = cuts.size() - 1; k-- > 0;) {
    std::string candidate = std::string(text.substr(0, cuts[k])) + "...";
    if (measure_text(font, candidate).cx <= width_px || k == 0)
      return candidate;
  }
  return "...";
}

Canvas::Canvas(Image& target) : target_(target), cr_(cairo_create(target.surface())) {
  cairo_set_line_width(cr_, 1);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  // Makes cairo finish pending drawing, so that the image's pixels can then be read directly.
  cairo_surface_flush(target_.surface());
}

Pen Canvas::select_pen(const Pen& pen) {
  return std::exchange(pen_, pen);
}
Brush Canvas::select_brush(const Brush& brush) {
  return std::exchange(brush_, brush);
}
Font Canvas::select_font(const Font& font) {
  return std::exchange(font_, font);
}
Colour Canvas::set_text_colour(Colour colour) {
  return std::exchange(text_colour_, colour);
}

void Canvas::set_source(Colour colour) {
  cairo_set_source_rgb(cr_, red_of(colour) / 255.0, green_of(colour) / 255.0,
                       blue_of(colour) / 255.0);
}

void Canvas::move_to(int x, int y) {
  x_ = x;
  y_ = y;
}

void Canvas::line_to(int x, int y) {
  if (!pen_.none) {
    // Half-pixel offsets keep one-pixel lines sharp, as GDI draws them.
    double offset = pen_.width % 2 ? 0.5 : 0;
    set_source(pen_.colour);
    cairo_set_line_width(cr_, pen_.width);
    cairo_move_to(cr_, x_ + offset, y_ + offset);
    cairo_line_to(cr_, x + offset, y + offset);
    cairo_stroke(cr_);
  }
  // The position moves even with a null pen, as the next line starts from it.
  move_to(x, y);
}

void Canvas::fill_rect(const Rect& r, Colour colour) {
  set_source(colour);
  cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
  cairo_fill(cr_);
}

void Canvas::frame_rect(const Rect& r, Colour colour) {
  set_source(colour);
  cairo_set_line_width(cr_, 1);
  // A one-pixel stroke straddles its path, so the half-pixel inset keeps it inside r: for 0 to 10
  // the path runs from 0.5 to 9.5.
  cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, r.width() - 1, r.height() - 1);
  cairo_stroke(cr_);
}

void Canvas::rectangle(const Rect& r) {
  if (!brush_.none)
    fill_rect(r, brush_.colour);
  if (!pen_.none) {
    set_source(pen_.colour);
    cairo_set_line_width(cr_, pen_.width);
    double inset = pen_.width / 2.0;
    cairo_rectangle(cr_, r.left + inset, r.top + inset, r.width() - pen_.width,
                    r.height() - pen_.width);
    cairo_stroke(cr_);
  }
}

void Canvas::ellipse(const Rect& r) {
  cairo_save(cr_);
  cairo_translate(cr_, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  cairo_scale(cr_, r.width() / 2.0, r.height() / 2.0);
  cairo_arc(cr_, 0, 0, 1, 0, 6.283185307179586);
  // The circle's path stays, already scaled, but the scale itself must go before the stroke, or
  // the pen would be thicker along the longer axis.
  cairo_restore(cr_);
  if (!brush_.none) {
    set_source(brush_.colour);
    cairo_fill_preserve(cr_);
  }
  if (!pen_.none) {
    set_source(pen_.colour);
    cairo_set_line_width(cr_, pen_.width);
    cairo_stroke(cr_);
  }
  // cairo_fill_preserve keeps the path, so after a null pen it would still be there to join the
  // next shape.
  cairo_new_path(cr_);
}

void Canvas::show_line(std::string_view line, int x, int baseline) {
  std::string copy(line);
  apply_font(cr_, font_, copy);
  set_source(text_colour_);
  cairo_new_path(cr_);
  cairo_move_to(cr_, x, baseline);
  cairo_show_text(cr_, copy.c_str());
  cairo_new_path(cr_);
}

int Canvas::draw_text(std::string_view raw, Rect& r, Uint flags) {
  std::string text = (flags & DT_NOPREFIX) ? std::string(raw) : strip_prefix(raw);
  bool single = flags & DT_SINGLELINE;
  std::vector<std::string> lines;
  if (single) {
    std::string one = text;
    std::replace(one.begin(), one.end(), '\n', ' ');
    lines.push_back(one);
  } else {
    lines = wrap(font_, text, r.width(), flags & DT_WORDBREAK);
  }
  if (flags & DT_END_ELLIPSIS)
    for (auto& line : lines)
      line = ellipsize(font_, line, r.width());
  // Taken from a fixed sample in the font's own face, so the line step is the same whatever the
  // text holds, blank lines included.
  int line_height = measure_text(font_, "Ag").cy;
  int total = line_height * static_cast<int>(lines.size());
  if (flags & DT_CALCRECT) {
    int widest = 0;
    for (const auto& line : lines)
      widest = std::max(widest, measure_text(font_, line).cx);
    r.right = r.left + widest;
    r.bottom = r.top + total;
    return total;
  }
  int top = r.top;
  // In a 24-pixel rectangle a 14-pixel line starts 5 pixels down. Without DT_SINGLELINE both flags
  // are ignored and the text starts at the top.
  if (single && (flags & DT_VCENTER))
    top = r.top + (r.height() - line_height) / 2;
  else if (single && (flags & DT_BOTTOM))
    top = r.bottom - line_height;
  cairo_save(cr_);
  cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
  cairo_clip(cr_);
  apply_font(cr_, font_, text);
  cairo_font_extents_t extents;
  cairo_font_extents(cr_, &extents);
  for (const auto& line : lines) {
    int width = measure_text(font_, line).cx;
    int x = r.left;
    if (flags & DT_CENTER)
      x = r.left + (r.width() - width) / 2;
    else if (flags & DT_RIGHT)
      x = r.right - width;
    show_line(line, x, top + static_cast<int>(extents.ascent + 0.5));
    top += line_height;
  }
  cairo_restore(cr_);
  return total;
}

void Canvas::draw_image(const Image& image, const Rect& dst, const Rect& part) {
  if (image.empty() || dst.width() <= 0 || dst.height() <= 0)
    return;
  Rect src = part.width() > 0 ? part : Rect{0, 0, image.width(), image.height()};
  cairo_save(cr_);
  cairo_rectangle(cr_, dst.left, dst.top, dst.width(), dst.height());
  cairo_clip(cr_);
  // The clip is set first, in unscaled pixels. After it, a 2x2 image drawn to 20x20 gets a scale
  // of 10, and src's corner lands on dst's corner.
  cairo_translate(cr_, dst.left, dst.top);
  cairo_scale(cr_, static_cast<double>(dst.width()) / src.width(),
              static_cast<double>(dst.height()) / src.height());
  cairo_set_source_surface(cr_, image.surface(), -src.left, -src.top);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

// r is relative to the current origin, and nested clips intersect. Each push needs its pop; the
// selected pen, font and line position are not saved.
void Canvas::push(const Rect& r) {
  cairo_save(cr_);
  cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
  cairo_clip(cr_);
  cairo_translate(cr_, r.left, r.top);
}

void Canvas::pop() {
  cairo_restore(cr_);
}

}  // namespace platform::ui

// fontconfig keeps its caches until the process ends; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

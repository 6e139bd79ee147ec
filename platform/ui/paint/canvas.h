// A small GDI-like device context on cairo: a pen, a brush and a font are selected,
// then lines, rectangles, text and pictures are drawn in pixels. Text in a face that
// lacks Chinese falls back to Noto Sans CJK (fonts-noto-cjk). The origin and clip
// change for each child window while a window tree renders (push / pop).
// Thread: one at a time; a Canvas lives while its Image does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/paint/image.h"
#include "platform/ui/paint/ui_types.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

struct Pen {
  Colour colour = rgb(0, 0, 0);
  int width = 1;
  bool none = false;  // PS_NULL
};

struct Brush {
  Colour colour = rgb(255, 255, 255);
  bool none = false;  // NULL_BRUSH
};

struct Font {
  std::string face = "Microsoft Sans Serif";
  int height_px = 12;  // character height, as a negative LOGFONT height
  int weight = 400;    // 700 is bold
  bool italic = false;
  bool operator==(const Font&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
};

// DrawText flags (Windows values).
inline constexpr Uint DT_LEFT = 0x0;
inline constexpr Uint DT_CENTER = 0x1;
inline constexpr Uint DT_RIGHT = 0x2;
inline constexpr Uint DT_VCENTER = 0x4;
inline constexpr Uint DT_BOTTOM = 0x8;
inline constexpr Uint DT_WORDBREAK = 0x10;
inline constexpr Uint DT_SINGLELINE = 0x20;
inline constexpr Uint DT_CALCRECT = 0x400;
inline constexpr Uint DT_NOPREFIX = 0x800;
inline constexpr Uint DT_END_ELLIPSIS = 0x8000;

// The face that draws `text` in `font`: the CJK face when the text needs it.
std::string face_for(const Font& font, std::string_view text);
// The text cut to fit `width_px` with "..." at its end (DT_END_ELLIPSIS).
std::string ellipsize(const Font& font, std::string_view text, int width_px);
// Width and height of one line in `font`.
Size measure_text(const Font& font, std::string_view text);

class Canvas {
 public:
  explicit Canvas(Image& target);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();

  Pen select_pen(const Pen& pen);
  Brush select_brush(const Brush& brush);
  Font select_font(const Font& font);
  const Font& font() const { return font_; }
  Colour set_text_colour(Colour colour);

  void move_to(int x, int y);
  void line_to(int x, int y);
  // Outline with the pen, inside with the brush (Rectangle).
  void rectangle(const Rect& r);
  void ellipse(const Rect& r);
  void fill_rect(const Rect& r, Colour colour);
  void frame_rect(const Rect& r, Colour colour);
  // DrawText: answers the height of the text; with DT_CALCRECT, sets r to the text's
  // extent and draws nothing. "&" marks a mnemonic unless DT_NOPREFIX; "&&" is one "&".
  int draw_text(std::string_view text, Rect& r, Uint flags);
  int draw_text(std::string_view text, const Rect& r, Uint flags) {
    Rect copy = r;
    return draw_text(text, copy, flags);
  }
  Size text_extent(std::string_view text) const { return measure_text(font_, text); }
  // StretchBlt SRCCOPY of `part` of the picture (the whole when empty) onto dst; its
  // alpha is kept, so bitmaps made transparent blend. Pixels are repeated, not blended,
  // as StretchBlt does by default.
  void draw_image(const Image& image, const Rect& dst, const Rect& part = Rect{});

  // Moves the origin to r's top-left corner and clips to r until pop().
  void push(const Rect& r);
  void pop();

 private:
  void set_source(Colour colour);
  void show_line(std::string_view line, int x, int baseline);

  Image& target_;
  cairo_t* cr_;
  Pen pen_;
  Brush brush_;
  Font font_;
  Colour text_colour_ = rgb(0, 0, 0);
  double x_ = 0;
  double y_ = 0;
};

}  // namespace platform::ui

// What the plot engine draws on: a sheet in millimetres, origin at its lower-left corner,
// y upwards. The PDF and PNG canvases paint with cairo, the PLT canvas writes HP-GL/2;
// the bounds canvas only measures.
// Thread: the thread that plots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/db/geometry.h"
#include "platform/result.h"

namespace platform::cad::plot {

struct Pen {
  std::uint32_t rgb = 0;  // 0x00RRGGBB
  double width_mm = 0;    // 0 is the thinnest line the device draws
};

// Where a single-line text goes: glyph space (one em, y up) maps to the sheet by
// origin + u * x_axis + v * y_axis, so the axes carry height, width factor, rotation and
// obliquing.
struct TextPlacement {
  Point2d origin;
  Point2d x_axis;
  Point2d y_axis;
  std::string family;  // fontconfig family (font_map.h)
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void stroke_polyline(const std::vector<Point2d>& points, bool closed, const Pen& pen) = 0;
  virtual void fill_polygon(const std::vector<Point2d>& points, std::uint32_t rgb) = 0;
  virtual void draw_text(const std::string& utf8, const TextPlacement& placement,
                         std::uint32_t rgb) = 0;
  // Limits what follows to a rectangle of the sheet (the plotted area).
  virtual void set_clip(const Point2d& min, const Point2d& max) {
    (void)min;
    (void)max;
  }
  // Ends the sheet and delivers the output; a canvas is finished once.
  virtual Result<void> finish() = 0;
};

}  // namespace platform::cad::plot

#include "platform/cad/plot/canvas/bounds_canvas.h"

#include "platform/cad/plot/canvas/text_metrics.h"

namespace platform::cad::plot {

// Adds all four corners of the text's em box, because with a turned or slanted run any of them can
// be the outermost.
void BoundsCanvas::draw_text(const std::string& utf8, const TextPlacement& p, std::uint32_t) {
  double em_width = text_width(utf8, 1.0, 1.0, p.family);
  const Point2d& o = p.origin;
  Point2d run{p.x_axis.x * em_width, p.x_axis.y * em_width};
  add(o);
  add({o.x + run.x, o.y + run.y});
  add({o.x + p.y_axis.x, o.y + p.y_axis.y});
  add({o.x + run.x + p.y_axis.x, o.y + run.y + p.y_axis.y});
}

}  // namespace platform::cad::plot

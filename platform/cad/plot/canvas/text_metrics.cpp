/*
 * Measures a text by laying it out with cairo on a throwaway surface at a fixed large size, then
 * scales the advance to the asked height and width factor.
 */
#include "platform/cad/plot/canvas/text_metrics.h"

#include <cairo.h>

#include <memory>
#include <string>

namespace platform::cad::plot {
namespace {

// Glyphs are measured at this size and scaled, so that hinting does not round widths.
constexpr double kMeasureSize = 1000.0;

}  // namespace

double text_width(std::string_view utf8, double height, double width_factor,
                  std::string_view family) {
  if (utf8.empty() || height <= 0)
    return 0.0;
  // One pixel is enough, since nothing is drawn.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  std::string face(family);
  cairo_select_font_face(cr.get(), face.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr.get(), kMeasureSize);
  cairo_text_extents_t extents{};
  std::string text(utf8);
  cairo_text_extents(cr.get(), text.c_str(), &extents);
  // An advance of 2500 at height 4 and factor 0.8 gives 2.5 * 4 * 0.8 = 8. A factor of zero or
  // less counts as 1.
  return extents.x_advance / kMeasureSize * height * (width_factor > 0 ? width_factor : 1.0);
}

}  // namespace platform::cad::plot

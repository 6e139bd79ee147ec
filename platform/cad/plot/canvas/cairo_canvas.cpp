#include "platform/cad/plot/canvas/cairo_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <system_error>

namespace platform::cad::plot {
namespace {

// The largest PNG side; a bigger sheet at the chosen resolution is refused, not allocated.
constexpr double kMaxImageSidePixels = 32000;
// The thinnest line, on devices where 0 would vanish.
constexpr double kThinnestLineMm = 0.1;

Error write_error(const std::filesystem::path& path, const char* what) {
  return Error{kPlotErrorCannotWriteOutput, std::string(what) + ": " + path.string()};
}

class CairoCanvas final : public Canvas {
 public:
  enum class Kind { kPdf, kPng, kSvg };
  CairoCanvas(Kind kind, cairo_surface_t* surface, std::filesystem::path path, double units_per_mm,
              double height_units)
      : kind_(kind),
        surface_(surface),
        cr_(cairo_create(surface)),
        path_(std::move(path)),
        scale_(units_per_mm),
        height_(height_units) {
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    if (kind_ == Kind::kPng) {
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_paint(cr_);
    }
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
  }
  ~CairoCanvas() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    if (!finished_) {
      std::error_code ignored;
      std::filesystem::remove(part_path(), ignored);
    }
  }
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  std::filesystem::path part_path() const { return path_.string() + ".part"; }

  void stroke_polyline(const std::vector<Point2d>& points, bool closed, const Pen& pen) override {
    if (points.size() < 2)
      return;
    trace(points);
    if (closed)
      cairo_close_path(cr_);
    set_colour(pen.rgb);
    cairo_set_line_width(cr_, std::max(pen.width_mm, kThinnestLineMm) * scale_);
    cairo_stroke(cr_);
  }

  void set_clip(const Point2d& min, const Point2d& max) override {
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, min.x * scale_, height_ - max.y * scale_, (max.x - min.x) * scale_,
                    (max.y - min.y) * scale_);
    cairo_clip(cr_);
  }

  void fill_polygon(const std::vector<Point2d>& points, std::uint32_t rgb) override {
    if (points.size() < 3)
      return;
    trace(points);
    cairo_close_path(cr_);
    set_colour(rgb);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    // Fills that touch (the modules of a bar, of a QR code) would show antialiased seams on
    // an image, which scanners read as gaps: images fill by pixel centres.
    if (kind_ == Kind::kPng)
      cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
  }

  void draw_text(const std::string& utf8, const TextPlacement& p, std::uint32_t rgb) override {
    if (utf8.empty())
      return;
    cairo_save(cr_);
    // Glyph space is y down in cairo, the sheet y up: see TextPlacement.
    cairo_matrix_t m;
    cairo_matrix_init(&m, scale_ * p.x_axis.x, -scale_ * p.x_axis.y, -scale_ * p.y_axis.x,
                      scale_ * p.y_axis.y, scale_ * p.origin.x, height_ - scale_ * p.origin.y);
    if (std::fabs(m.xx * m.yy - m.xy * m.yx) < 1e-12) {
      cairo_restore(cr_);
      return;
    }
    cairo_set_matrix(cr_, &m);
    cairo_select_font_face(cr_, p.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, 1.0);
    set_colour(rgb);
    cairo_move_to(cr_, 0, 0);
    cairo_show_text(cr_, utf8.c_str());
    cairo_restore(cr_);
  }

  Result<void> finish() override {
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (kind_ == Kind::kPng) {
      cairo_surface_flush(surface_);
      status = cairo_surface_write_to_png(surface_, part_path().c_str());
    } else {
      cairo_surface_finish(surface_);
      status = cairo_surface_status(surface_);
    }
    if (status != CAIRO_STATUS_SUCCESS)
      return write_error(path_, cairo_status_to_string(status));
    std::error_code ec;
    std::filesystem::rename(part_path(), path_, ec);
    if (ec)
      return write_error(path_, "cannot rename the finished plot");
    finished_ = true;
    return Success{};
  }

 private:
  void trace(const std::vector<Point2d>& points) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x * scale_, height_ - points[0].y * scale_);
    for (size_t i = 1; i < points.size(); ++i)
      cairo_line_to(cr_, points[i].x * scale_, height_ - points[i].y * scale_);
  }
  void set_colour(std::uint32_t rgb) {
    cairo_set_source_rgb(cr_, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
  }

  Kind kind_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::filesystem::path path_;
  double scale_;   // device units per millimetre
  double height_;  // the sheet's height in device units
  bool finished_ = false;
};

}  // namespace

Result<std::unique_ptr<Canvas>> make_pdf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm) {
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  std::string part = path.string() + ".part";
  cairo_surface_t* surface =
      cairo_pdf_surface_create(part.c_str(), width_mm * kPointsPerMm, height_mm * kPointsPerMm);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return write_error(path, "cannot create the PDF");
  }
  return std::unique_ptr<Canvas>(std::make_unique<CairoCanvas>(
      CairoCanvas::Kind::kPdf, surface, path, kPointsPerMm, height_mm * kPointsPerMm));
}

Result<std::unique_ptr<Canvas>> make_dwf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm) {
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  std::string part = path.string() + ".part";
  // Drawn in millimetres, and the sheet's size reads in millimetres.
  cairo_surface_t* surface = cairo_svg_surface_create(part.c_str(), width_mm, height_mm);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return write_error(path, "cannot create the DWF");
  }
  cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_MM);
  return std::unique_ptr<Canvas>(
      std::make_unique<CairoCanvas>(CairoCanvas::Kind::kSvg, surface, path, 1.0, height_mm));
}

Result<std::unique_ptr<Canvas>> make_png_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm, double dots_per_inch) {
  double per_mm = dots_per_inch / 25.4;
  double w = std::ceil(width_mm * per_mm), h = std::ceil(height_mm * per_mm);
  if (!(w >= 1) || !(h >= 1) || w > kMaxImageSidePixels || h > kMaxImageSidePixels)
    return Error{kPlotErrorBadSettings, "the sheet at this resolution is no image size"};
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return Error{kPlotErrorBadSettings, "cannot make an image of that size"};
  }
  return std::unique_ptr<Canvas>(
      std::make_unique<CairoCanvas>(CairoCanvas::Kind::kPng, surface, path, per_mm, h));
}

}  // namespace platform::cad::plot

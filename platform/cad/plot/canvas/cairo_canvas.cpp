#include "platform/cad/plot/canvas/cairo_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/fs/pending_file.h"

#include "platform/text/encoding.h"

namespace platform::cad::plot {
namespace {

// The largest PNG side; a bigger sheet at the chosen resolution is refused, not allocated.
constexpr double kMaxImageSidePixels = 32000;
// The thinnest line, on devices where 0 would vanish.
constexpr double kThinnestLineMm = 0.1;
// Strokes of one pen gathered into one path before it is stroked; bounds the path's memory.
constexpr size_t kMaxBatchedStrokes = 4096;

Error write_error(const std::filesystem::path& path, std::string_view what) {
  return Error{kPlotErrorCannotWriteOutput, std::string(what) + ": " + path.string()};
}

// cairo's stream writer: the plot's bytes go into its pending file.
cairo_status_t write_to_pending(void* closure, const unsigned char* data, unsigned int length) {
  auto* pending = static_cast<fs::PendingFile*>(closure);
  Result<void> written = pending->write({reinterpret_cast<const char*>(data), length});
  return written.ok() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A plot is user data: written under a temporary name beside `path`, synced, and given
// its name only when finished (platform/fs/pending_file.h).
Result<std::unique_ptr<fs::PendingFile>> pending_plot(const std::filesystem::path& path) {
  Result<fs::PendingFile> pending = fs::PendingFile::create_beside(path);
  if (!pending.ok()) {
    return Error{kPlotErrorCannotWriteOutput,
                 "cannot create the plot file " + path.string() + ": " + pending.error().message};
  }
  return std::make_unique<fs::PendingFile>(std::move(pending).value());
}

class CairoCanvas final : public Canvas {
 public:
  enum class Kind { kPdf, kPng, kSvg };
  CairoCanvas(Kind kind, std::unique_ptr<fs::PendingFile> pending, cairo_surface_t* surface,
              std::filesystem::path path, double units_per_mm, double height_units)
      : kind_(kind),
        pending_(std::move(pending)),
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
  // An unfinished plot's pending file goes with the canvas.
  ~CairoCanvas() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  // Strokes of one pen that follow each other go into one path, stroked when the pen
  // changes or something else is drawn: a PDF's finish then replays one operation per run
  // of a pen rather than one per entity.
  void stroke_polyline(const std::vector<Point2d>& points, bool closed, const Pen& pen) override {
    if (points.size() < 2)
      return;
    if (batched_strokes_ != 0 && (pen.rgb != batch_pen_.rgb || pen.width_mm != batch_pen_.width_mm))
      flush_strokes();
    if (batched_strokes_ == 0) {
      cairo_new_path(cr_);
      batch_pen_ = pen;
    }
    add_subpath(points);
    if (closed)
      cairo_close_path(cr_);
    if (++batched_strokes_ == kMaxBatchedStrokes)
      flush_strokes();
  }

  void set_clip(const Point2d& min, const Point2d& max) override {
    flush_strokes();
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, min.x * scale_, height_ - max.y * scale_, (max.x - min.x) * scale_,
                    (max.y - min.y) * scale_);
    cairo_clip(cr_);
  }

  void fill_polygon(const std::vector<Point2d>& points, std::uint32_t rgb) override {
    if (points.size() < 3)
      return;
    flush_strokes();
    cairo_new_path(cr_);
    add_subpath(points);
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
    flush_strokes();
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
    // cairo refuses a text that is no UTF-8, and then every drawing after it.
    cairo_show_text(cr_, text::sanitize_utf8(utf8).text.c_str());
    cairo_restore(cr_);
  }

  Result<void> finish() override {
    flush_strokes();
    // An error puts the context out of use for good: what was drawn after it is missing,
    // so the sheet is no plot.
    if (cairo_status_t drawing = cairo_status(cr_); drawing != CAIRO_STATUS_SUCCESS)
      return write_error(path_,
                         std::string("cannot draw the plot: ") + cairo_status_to_string(drawing));
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (kind_ == Kind::kPng) {
      cairo_surface_flush(surface_);
      status = cairo_surface_write_to_png_stream(surface_, write_to_pending, pending_.get());
    } else {
      cairo_surface_finish(surface_);
      status = cairo_surface_status(surface_);
    }
    if (status != CAIRO_STATUS_SUCCESS)
      return write_error(path_, cairo_status_to_string(status));
    Result<void> placed = pending_->commit(/*replace=*/true);
    if (!placed.ok()) {
      return Error{kPlotErrorCannotWriteOutput,
                   "cannot write the plot " + path_.string() + ": " + placed.error().message};
    }
    return Success{};
  }

 private:
  void add_subpath(const std::vector<Point2d>& points) {
    cairo_move_to(cr_, points[0].x * scale_, height_ - points[0].y * scale_);
    for (size_t i = 1; i < points.size(); ++i)
      cairo_line_to(cr_, points[i].x * scale_, height_ - points[i].y * scale_);
  }
  void flush_strokes() {
    if (batched_strokes_ == 0)
      return;
    set_colour(batch_pen_.rgb);
    cairo_set_line_width(cr_, std::max(batch_pen_.width_mm, kThinnestLineMm) * scale_);
    cairo_stroke(cr_);
    batched_strokes_ = 0;
  }
  void set_colour(std::uint32_t rgb) {
    cairo_set_source_rgb(cr_, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
  }

  Kind kind_;
  std::unique_ptr<fs::PendingFile> pending_;  // cairo's streams write into it
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::filesystem::path path_;
  double scale_;   // device units per millimetre
  double height_;  // the sheet's height in device units
  Pen batch_pen_;  // the pen of the strokes in the current path
  size_t batched_strokes_ = 0;
};

}  // namespace

Result<std::unique_ptr<Canvas>> make_pdf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm) {
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  Result<std::unique_ptr<fs::PendingFile>> pending = pending_plot(path);
  if (!pending.ok())
    return pending.error();
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      write_to_pending, pending.value().get(), width_mm * kPointsPerMm, height_mm * kPointsPerMm);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return write_error(path, "cannot create the PDF");
  }
  return std::unique_ptr<Canvas>(
      std::make_unique<CairoCanvas>(CairoCanvas::Kind::kPdf, std::move(pending).value(), surface,
                                    path, kPointsPerMm, height_mm * kPointsPerMm));
}

Result<std::unique_ptr<Canvas>> make_dwf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm) {
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  Result<std::unique_ptr<fs::PendingFile>> pending = pending_plot(path);
  if (!pending.ok())
    return pending.error();
  // Drawn in millimetres, and the sheet's size reads in millimetres.
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
      write_to_pending, pending.value().get(), width_mm, height_mm);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return write_error(path, "cannot create the DWF");
  }
  cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_MM);
  return std::unique_ptr<Canvas>(std::make_unique<CairoCanvas>(
      CairoCanvas::Kind::kSvg, std::move(pending).value(), surface, path, 1.0, height_mm));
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
  Result<std::unique_ptr<fs::PendingFile>> pending = pending_plot(path);
  if (!pending.ok()) {
    cairo_surface_destroy(surface);
    return pending.error();
  }
  return std::unique_ptr<Canvas>(std::make_unique<CairoCanvas>(
      CairoCanvas::Kind::kPng, std::move(pending).value(), surface, path, per_mm, h));
}

}  // namespace platform::cad::plot

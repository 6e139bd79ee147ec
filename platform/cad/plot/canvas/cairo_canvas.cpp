#include "platform/cad/plot/canvas/cairo_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/cad/plot/canvas/text_metrics.h"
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
// The largest em, in device units, that the font engine is asked to draw: FreeType refuses
// sizes above 65,535 and then puts the whole sheet out of use. A larger text can only
// cover the sheet; its box is drawn instead.
constexpr double kMaxGlyphEmUnits = 32768;
// A text's box, in ems, wide enough for any glyph's overhang beyond its advance and line.
constexpr double kTextOverhangEm = 0.5;

Error write_error(const std::filesystem::path& path, std::string_view what) {
  return Error{kPlotErrorCannotWriteOutput, std::string(what) + ": " + path.string()};
}

// Where cairo's stream writes a plot: its pending file, and the first write that failed.
// cairo does not always pass a failed write on to the surface's status (a PDF finished
// after one reports success with its tail missing), so the stream keeps it itself.
struct PlotStream {
  explicit PlotStream(fs::PendingFile file) : pending(std::move(file)) {}
  fs::PendingFile pending;
  std::optional<Error> failed;
};

cairo_status_t write_to_pending(void* closure, const unsigned char* data, unsigned int length) {
  auto* stream = static_cast<PlotStream*>(closure);
  if (stream->failed)
    return CAIRO_STATUS_WRITE_ERROR;
  Result<void> written = stream->pending.write({reinterpret_cast<const char*>(data), length});
  if (written.ok())
    return CAIRO_STATUS_SUCCESS;
  stream->failed = written.error();
  return CAIRO_STATUS_WRITE_ERROR;
}

// A plot is user data: written under a temporary name beside `path`, synced, and given
// its name only when finished (platform/fs/pending_file.h).
Result<std::unique_ptr<PlotStream>> pending_plot(const std::filesystem::path& path) {
  Result<fs::PendingFile> pending = fs::PendingFile::create_beside(path);
  if (!pending.ok()) {
    return Error{kPlotErrorCannotWriteOutput,
                 "cannot create the plot file " + path.string() + ": " + pending.error().message};
  }
  return std::make_unique<PlotStream>(std::move(pending).value());
}

// The box of a text on the sheet, with room for its glyphs' overhang.
std::pair<Point2d, Point2d> text_box(const std::string& utf8, const TextPlacement& p) {
  const double run = text_width(utf8, 1.0, 1.0, p.family);
  Point2d low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  Point2d high{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (double u : {-kTextOverhangEm, run + kTextOverhangEm}) {
    for (double v : {-kTextOverhangEm, 1 + kTextOverhangEm}) {
      const Point2d corner{p.origin.x + u * p.x_axis.x + v * p.y_axis.x,
                           p.origin.y + u * p.x_axis.y + v * p.y_axis.y};
      low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
      high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
    }
  }
  return {low, high};
}

class CairoCanvas final : public Canvas {
 public:
  enum class Kind { kPdf, kPng, kSvg };
  CairoCanvas(Kind kind, std::unique_ptr<PlotStream> stream, cairo_surface_t* surface,
              std::filesystem::path path, double units_per_mm, double width_mm, double height_mm)
      : kind_(kind),
        stream_(std::move(stream)),
        surface_(surface),
        cr_(cairo_create(surface)),
        path_(std::move(path)),
        scale_(units_per_mm),
        height_(height_mm * units_per_mm),
        clip_high_{width_mm, height_mm} {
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
    if (points.size() < 2 || outside_clip(points, std::max(pen.width_mm, kThinnestLineMm)))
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
    clip_low_ = min;
    clip_high_ = max;
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, min.x * scale_, height_ - max.y * scale_, (max.x - min.x) * scale_,
                    (max.y - min.y) * scale_);
    cairo_clip(cr_);
  }

  void fill_polygon(const std::vector<Point2d>& points, std::uint32_t rgb) override {
    if (points.size() < 3 || outside_clip(points, 0))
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

  // What lies outside the clip is never drawn, so a text there can neither show nor fail
  // the sheet; one too large for the font engine is drawn as its box.
  void draw_text(const std::string& utf8, const TextPlacement& p, std::uint32_t rgb) override {
    if (utf8.empty())
      return;
    const auto [low, high] = text_box(utf8, p);
    if (outside_clip({low, high}, 0))
      return;
    const double em =
        std::max(std::hypot(p.x_axis.x, p.x_axis.y), std::hypot(p.y_axis.x, p.y_axis.y));
    if (em * scale_ > kMaxGlyphEmUnits) {
      stroke_text_box(utf8, p, rgb);
      return;
    }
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
      status = cairo_surface_write_to_png_stream(surface_, write_to_pending, stream_.get());
    } else {
      cairo_surface_finish(surface_);
      status = cairo_surface_status(surface_);
    }
    if (stream_->failed)
      return write_error(path_, "cannot write the plot: " + stream_->failed->message);
    if (status != CAIRO_STATUS_SUCCESS)
      return write_error(path_, cairo_status_to_string(status));
    Result<void> placed = stream_->pending.commit(/*replace=*/true);
    if (!placed.ok()) {
      return Error{kPlotErrorCannotWriteOutput,
                   "cannot write the plot " + path_.string() + ": " + placed.error().message};
    }
    return Success{};
  }

 private:
  // Whether everything of `points`, drawn `reach` millimetres wide around them, lies
  // outside the clip.
  bool outside_clip(const std::vector<Point2d>& points, double reach) const {
    Point2d low = points[0], high = points[0];
    for (const Point2d& p : points) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return high.x + reach < clip_low_.x || low.x - reach > clip_high_.x ||
           high.y + reach < clip_low_.y || low.y - reach > clip_high_.y;
  }
  // The em box of a text along its run, as thin lines in its colour.
  void stroke_text_box(const std::string& utf8, const TextPlacement& p, std::uint32_t rgb) {
    const double run = text_width(utf8, 1.0, 1.0, p.family);
    auto at = [&](double u, double v) {
      return Point2d{p.origin.x + u * p.x_axis.x + v * p.y_axis.x,
                     p.origin.y + u * p.x_axis.y + v * p.y_axis.y};
    };
    stroke_polyline({at(0, 0), at(run, 0), at(run, 1), at(0, 1)}, true, Pen{rgb, 0});
  }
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
  std::unique_ptr<PlotStream> stream_;  // cairo's streams write into it
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::filesystem::path path_;
  double scale_;      // device units per millimetre
  double height_;     // the sheet's height in device units
  Point2d clip_low_;  // the clip, in sheet millimetres (at first the sheet)
  Point2d clip_high_;
  Pen batch_pen_;  // the pen of the strokes in the current path
  size_t batched_strokes_ = 0;
};

}  // namespace

Result<std::unique_ptr<Canvas>> make_pdf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm) {
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  Result<std::unique_ptr<PlotStream>> pending = pending_plot(path);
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
                                    path, kPointsPerMm, width_mm, height_mm));
}

Result<std::unique_ptr<Canvas>> make_dwf_canvas(const std::filesystem::path& path, double width_mm,
                                                double height_mm) {
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  Result<std::unique_ptr<PlotStream>> pending = pending_plot(path);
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
  return std::unique_ptr<Canvas>(std::make_unique<CairoCanvas>(CairoCanvas::Kind::kSvg,
                                                               std::move(pending).value(), surface,
                                                               path, 1.0, width_mm, height_mm));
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
  Result<std::unique_ptr<PlotStream>> pending = pending_plot(path);
  if (!pending.ok()) {
    cairo_surface_destroy(surface);
    return pending.error();
  }
  // The image's height is whole pixels: its millimetres are those pixels'.
  return std::unique_ptr<Canvas>(
      std::make_unique<CairoCanvas>(CairoCanvas::Kind::kPng, std::move(pending).value(), surface,
                                    path, per_mm, w / per_mm, h / per_mm));
}

}  // namespace platform::cad::plot

/*
 * Translates canvas calls into HP-GL/2 commands that pile up in one string in memory; nothing
 * reaches the disk until finish writes it out. Strokes, fills and texts first go through
 * select_pen, which writes pen and width commands only when they differ from the current ones, so
 * what a call adds depends on the calls before it. Coordinates arrive in sheet millimetres and
 * leave as whole plotter units.
 */
#include "platform/cad/plot/canvas/hpgl_canvas.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/cad/plot/canvas/cairo_canvas.h"
#include "platform/text/encoding.h"

namespace platform::cad::plot {
namespace {

constexpr int kPenCount = 256;
constexpr char kLabelTerminator = '\x03';

class HpglCanvas final : public Canvas {
 public:
  HpglCanvas(std::filesystem::path path, double width_mm, double height_mm)
      : path_(std::move(path)) {
    char head[96];
    // PS takes the length before the width, hence the height first. SP1 agrees with the initial
    // current_pen_, so the first colour, which gets pen 1, needs no SP of its own.
    std::snprintf(head, sizeof head, "IN;PS%ld,%ld;NP%d;SP1;",
                  std::lround(height_mm * kHpglUnitsPerMm), std::lround(width_mm * kHpglUnitsPerMm),
                  kPenCount);
    out_ += head;
  }

  void stroke_polyline(const std::vector<Point2d>& points, bool closed, const Pen& pen) override {
    if (points.size() < 2)
      return;
    select_pen(pen.rgb, pen.width_mm);
    trace(points, closed);
  }

  void set_clip(const Point2d& min, const Point2d& max) override {
    out_ += "IW" + xy(min) + "," + xy(max) + ";";
  }

  void fill_polygon(const std::vector<Point2d>& points, std::uint32_t rgb) override {
    if (points.size() < 3)
      return;
    select_pen(rgb, current_width_);
    // The pen moves to the first point before PM0 because that position becomes the polygon's
    // first vertex; trace_from_first then adds the others. PM2 ends polygon mode and FP fills what
    // was stored.
    out_ += "PU" + xy(points[0]) + ";PM0;";
    trace_from_first(points, true);
    out_ += "PM2;FP;";
  }

  void draw_text(const std::string& utf8, const TextPlacement& p, std::uint32_t rgb) override {
    double height = std::hypot(p.y_axis.x, p.y_axis.y);
    double run = std::hypot(p.x_axis.x, p.x_axis.y);
    if (utf8.empty() || height <= 0 || run <= 0)
      return;
    select_pen(rgb, current_width_);
    // An em of 5 mm gives SI0.2500,0.3500, from 5 * 0.05 and 5 * 0.07. Dividing the x axis by its
    // length leaves DI only the direction.
    char command[160];
    // SI takes centimetres: character width about half the em, cap height about 0.7.
    std::snprintf(command, sizeof command, "PU%s;DI%.4f,%.4f;SI%.4f,%.4f;LB", xy(p.origin).c_str(),
                  p.x_axis.x / run, p.x_axis.y / run, run * 0.05, height * 0.07);
    out_ += command;
    // A terminator byte inside the text would end the label early and leave the rest to be read as
    // commands, so it becomes a space.
    std::string bytes = platform::text::utf8_to_ansi(utf8).text;
    for (char c : bytes)
      out_ += c == kLabelTerminator ? ' ' : c;
    out_ += kLabelTerminator;
    out_ += ";";
  }

  Result<void> finish() override {
    out_ += "PU;SP0;PG;";
    std::filesystem::path part = path_.string() + ".part";
    {
      std::ofstream file(part, std::ios::binary | std::ios::trunc);
      file.write(out_.data(), static_cast<std::streamsize>(out_.size()));
      // Flushing before the test brings buffered write errors to light; the end of the block then
      // closes the file before it is renamed.
      file.flush();
      if (!file)
        return Error{kPlotErrorCannotWriteOutput, "cannot write the plot file: " + path_.string()};
    }
    std::error_code ec;
    std::filesystem::rename(part, path_, ec);
    if (ec) {
      std::filesystem::remove(part, ec);
      return Error{kPlotErrorCannotWriteOutput, "cannot rename the plot file: " + path_.string()};
    }
    return Success{};
  }

 private:
  static std::string xy(const Point2d& p) {
    char text[48];
    std::snprintf(text, sizeof text, "%ld,%ld", std::lround(p.x * kHpglUnitsPerMm),
                  std::lround(p.y * kHpglUnitsPerMm));
    return text;
  }
  void trace(const std::vector<Point2d>& points, bool closed) {
    out_ += "PU" + xy(points[0]) + ";";
    trace_from_first(points, closed);
  }
  void trace_from_first(const std::vector<Point2d>& points, bool closed) {
    out_ += "PD";
    for (size_t i = 1; i < points.size(); ++i)
      out_ += (i > 1 ? "," : "") + xy(points[i]);
    if (closed)
      out_ += "," + xy(points[0]);
    out_ += ";";
  }
  // Colours get pens 1 to 255 in order of first use, and PC defines each of them once; pen 0 is
  // not handed out.
  void select_pen(std::uint32_t rgb, double width_mm) {
    auto found = pens_.find(rgb);
    int pen = 0;
    if (found != pens_.end()) {
      pen = found->second;
    } else if (static_cast<int>(pens_.size()) < kPenCount - 1) {
      pen = static_cast<int>(pens_.size()) + 1;
      pens_[rgb] = pen;
      char define[64];
      std::snprintf(define, sizeof define, "PC%d,%u,%u,%u;", pen, (rgb >> 16) & 0xFF,
                    (rgb >> 8) & 0xFF, rgb & 0xFF);
      out_ += define;
    } else {
      pen = 1;  // palette full: the rest share the first pen
    }
    if (pen != current_pen_) {
      out_ += "SP" + std::to_string(pen) + ";";
      current_pen_ = pen;
    }
    if (width_mm != current_width_) {
      char width[32];
      std::snprintf(width, sizeof width, "PW%.3f;", width_mm);
      out_ += width;
      current_width_ = width_mm;
    }
  }

  std::filesystem::path path_;
  std::string out_;
  std::map<std::uint32_t, int> pens_;
  int current_pen_ = 1;
  // Starting at -1 makes the first stroke write its PW even when its width is 0.
  double current_width_ = -1;
};

}  // namespace

Result<std::unique_ptr<Canvas>> make_hpgl_canvas(const std::filesystem::path& path, double width_mm,
                                                 double height_mm) {
  // The negated comparisons also turn away NaN.
  if (!(width_mm > 0) || !(height_mm > 0))
    return Error{kPlotErrorBadSettings, "the sheet has no size"};
  return std::unique_ptr<Canvas>(std::make_unique<HpglCanvas>(path, width_mm, height_mm));
}

}  // namespace platform::cad::plot

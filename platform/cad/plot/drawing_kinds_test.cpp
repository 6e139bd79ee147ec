// Linetypes, points, splines, pattern hatches, grey tables and paper-space viewports,
// plotted to PLT (pen strokes read back) and PNG (ink looked up on the sheet).
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/plot/canvas/hpgl_canvas.h"
#include "platform/cad/plot/paint/dash_pattern.h"
#include "platform/cad/plot/plot_engine.h"
#include "platform/cad/plot/plot_test_support.h"
#include "platform/cad/test_support.h"

namespace platform::cad::plot {
namespace {

using Stroke = std::vector<Point2d>;

// The pen strokes of a PLT file in millimetres: each "PU" starts one, "PD" adds points.
std::vector<Stroke> Strokes(const std::filesystem::path& plt) {
  std::string text = testing::read_text(plt);
  std::vector<Stroke> strokes;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    std::string command = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (command.size() <= 2 || (command.rfind("PU", 0) != 0 && command.rfind("PD", 0) != 0))
      continue;
    std::vector<double> v = PltMillimetres(command.substr(2));
    if (command[1] == 'U')
      strokes.emplace_back();
    for (size_t i = 0; i + 1 < v.size() && !strokes.empty(); i += 2)
      strokes.back().push_back({v[i], v[i + 1]});
  }
  std::erase_if(strokes, [](const Stroke& s) { return s.size() < 2; });
  return strokes;
}

bool Near(const Point2d& a, const Point2d& b, double tolerance = 0.05) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

class DrawingKindsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    made_ = testing::run_python_script(std::filesystem::path(ATELION_SOURCE_DIR) /
                                           "platform/cad/plot/testdata/make_drawing_kinds.py",
                                       {folder_->path().string()});
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void Load(Database& db, const char* name) {
    ASSERT_EQ(made_.exit_code, 0) << made_.output;
    ASSERT_TRUE(db.read_dxf_file(folder_->path() / name).ok());
  }
  // A 1:1 plot of a window, its lower-left corner at the sheet's (10, 10) mm.
  static PlotRequest OneToOne(Point2d low, Point2d high, PlotFormat format, const char* out) {
    PlotRequest r;
    r.settings.plot_type = PlotType::kWindow;
    r.settings.window_min = low;
    r.settings.window_max = high;
    r.settings.use_standard_scale = false;
    r.media = *find_media(iso_pen_plotter_media(), "ISO_A3_(420.00_x_297.00_MM)");
    r.format = format;
    r.output = folder_->path() / out;
    r.dots_per_inch = 127;  // five pixels a millimetre
    return r;
  }
  // Ink within half a millimetre of a sheet point (millimetres from the lower left) of a
  // five-pixels-a-millimetre PNG.
  static bool Ink(const std::filesystem::path& png, Point2d at) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    bool ink = false;
    constexpr int kPixelsPerMm = 5;
    int cx = static_cast<int>(at.x * kPixelsPerMm),
        cy = h - 1 - static_cast<int>(at.y * kPixelsPerMm);
    for (int y = cy - kPixelsPerMm / 2; y <= cy + kPixelsPerMm / 2; ++y)
      for (int x = cx - kPixelsPerMm / 2; x <= cx + kPixelsPerMm / 2; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h) {
          auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
          ink = ink || (pixel & 0xFF) < 128;
        }
    cairo_surface_destroy(image);
    return ink;
  }

  // Ink anywhere in the sheet's rectangle from `low` to `high` (millimetres from the lower
  // left) of a five-pixels-a-millimetre PNG.
  static bool InkBetween(const std::filesystem::path& png, Point2d low, Point2d high) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    constexpr int kPixelsPerMm = 5;
    bool ink = false;
    for (int y = std::max(0, h - static_cast<int>(high.y * kPixelsPerMm));
         y < std::min(h, h - static_cast<int>(low.y * kPixelsPerMm)); ++y)
      for (int x = std::max(0, static_cast<int>(low.x * kPixelsPerMm));
           x < std::min(w, static_cast<int>(high.x * kPixelsPerMm)); ++x)
        ink = ink ||
              (*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFF) < 128;
    cairo_surface_destroy(image);
    return ink;
  }

  static testing::TempFolder* folder_;
  static testing::ScriptRun made_;
};
testing::TempFolder* DrawingKindsTest::folder_ = nullptr;
testing::ScriptRun DrawingKindsTest::made_;

TEST(DashPatternTest, CutsLinesIntoTheirDashesAcrossCorners) {
  struct Case {
    const char* name;
    Stroke line;
    std::vector<double> pattern;
    std::vector<Stroke> pieces;
  } cases[] = {
      {"a dash round a corner",
       {{0, 0}, {18, 0}, {18, 18}},
       {10, -5},
       {{{0, 0}, {10, 0}}, {{15, 0}, {18, 0}, {18, 7}}, {{18, 12}, {18, 18}}}},
      {"dots between dashes",
       {{0, 0}, {40, 0}},
       {10, -5, 0, -5},
       {{{0, 0}, {10, 0}}, {{15, 0}, {15, 0}}, {{20, 0}, {30, 0}}, {{35, 0}, {35, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Stroke> pieces = apply_dashes(c.line, false, c.pattern);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      ASSERT_EQ(pieces[i].size(), c.pieces[i].size()) << i;
      for (size_t k = 0; k < pieces[i].size(); ++k)
        EXPECT_TRUE(Near(pieces[i][k], c.pieces[i][k])) << i << "/" << k;
    }
  }
  // Without a pattern, or with one that would cut without end, the line stays whole.
  EXPECT_EQ(apply_dashes({{0, 0}, {1, 0}}, false, {}).size(), 1u);
  EXPECT_EQ(apply_dashes({{0, 0}, {1e9, 0}}, false, {1e-3, -1e-3}).size(), 1u);
}

TEST_F(DrawingKindsTest, LinetypesPointsAndSplinesOnThePen) {
  Database db;
  Load(db, "kinds.dxf");
  PlotRequest r = OneToOne({0, -20}, {120, 70}, PlotFormat::kPlt, "kinds.plt");
  ASSERT_TRUE(plot_layout(db, r).ok());
  std::vector<Stroke> strokes = Strokes(r.output);
  auto has = [&](Point2d a, Point2d b) {
    return std::any_of(strokes.begin(), strokes.end(),
                       [&](const Stroke& s) { return Near(s.front(), a) && Near(s.back(), b); });
  };
  // The sheet point of a drawing point: window corner (0,-20) at (10,10).
  auto at = [](double x, double y) { return Point2d{x + 10, y + 30}; };
  for (auto [a, b] : {std::pair{0.0, 10.0}, {15.0, 25.0}, {30.0, 40.0}}) {
    SCOPED_TRACE(a);
    EXPECT_TRUE(has(at(a, 0), at(b, 0)));
  }
  // By layer, at half the scale: dash 5, gap 2.5.
  EXPECT_TRUE(has(at(0, -10), at(5, -10)));
  EXPECT_TRUE(has(at(7.5, -10), at(12.5, -10)));
  EXPECT_FALSE(has(at(0, -10), at(40, -10)));
  // $PDMODE 3: an X of $PDSIZE 4 round (100, 0).
  EXPECT_TRUE(has(at(98, -2), at(102, 2)));
  EXPECT_TRUE(has(at(98, 2), at(102, -2)));
  // The spline runs from its first to its last control point through the curve's middle.
  auto spline = std::find_if(strokes.begin(), strokes.end(), [&](const Stroke& s) {
    return Near(s.front(), at(0, 50)) && Near(s.back(), at(30, 50));
  });
  ASSERT_NE(spline, strokes.end());
  EXPECT_GT(spline->size(), 8u);
  EXPECT_TRUE(std::any_of(spline->begin(), spline->end(),
                          [&](const Point2d& p) { return Near(p, at(15, 50), 0.01); }));
}

TEST_F(DrawingKindsTest, PatternHatchLinesStopAtTheBoundary) {
  Database db;
  Load(db, "kinds.dxf");
  PlotRequest r = OneToOne({190, -10}, {310, 110}, PlotFormat::kPlt, "hatch.plt");
  ASSERT_TRUE(plot_layout(db, r).ok());
  std::vector<Stroke> lines;
  for (const Stroke& s : Strokes(r.output))
    if (s.size() == 2 && std::fabs(s[0].y - s[1].y) < 1e-6 && s[0].x >= 0)
      lines.push_back(s);
  ASSERT_EQ(lines.size(), 10u);
  std::sort(lines.begin(), lines.end(),
            [](const Stroke& a, const Stroke& b) { return a[0].y < b[0].y; });
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    double y = 5 + 10.0 * static_cast<double>(i) + 20;  // drawing y, then the sheet's
    EXPECT_NEAR(lines[i][0].y, y, 0.05);
    EXPECT_NEAR(std::min(lines[i][0].x, lines[i][1].x), 20, 0.05);
    EXPECT_NEAR(std::max(lines[i][0].x, lines[i][1].x), 120, 0.05);
  }
}

TEST_F(DrawingKindsTest, HatchBoundariesFollowSplineEdges) {
  Database db;
  Load(db, "kinds.dxf");
  PlotRequest r = OneToOne({390, -10}, {500, 50}, PlotFormat::kPng, "spline_hatch.png");
  ASSERT_TRUE(plot_layout(db, r).ok());
  auto sheet = [](double x, double y) { return Point2d{x - 390 + 10, y + 10 + 10}; };
  EXPECT_TRUE(Ink(r.output, sheet(420, 20)));
  EXPECT_TRUE(Ink(r.output, sheet(458, 20)));   // inside the spline's bulge
  EXPECT_FALSE(Ink(r.output, sheet(462, 20)));  // just outside it
  EXPECT_FALSE(Ink(r.output, sheet(455, 3)));   // beside the bulge, near its end
}

TEST_F(DrawingKindsTest, HatchBoundariesFollowArcAndEllipseEdgesEitherWayRound) {
  Database db;
  Load(db, "kinds.dxf");
  PlotRequest r = OneToOne({570, -30}, {830, 30}, PlotFormat::kPng, "arc_hatch.png");
  ASSERT_TRUE(plot_layout(db, r).ok());
  auto sheet = [](double x, double y) { return Point2d{x - 570 + 10, y + 30 + 10}; };
  const struct {
    const char* name;
    Point2d inside, outside;
  } cases[] = {
      {"clockwise arc", {600, -15}, {600, 5}},
      {"counter-clockwise arc", {700, 15}, {700, -5}},
      {"ellipse, across its minor axis", {800, 7}, {800, 13}},
      {"ellipse, along its major axis", {815, 3}, {823, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Ink(r.output, sheet(c.inside.x, c.inside.y)));
    EXPECT_FALSE(Ink(r.output, sheet(c.outside.x, c.outside.y)));
  }
}

TEST_F(DrawingKindsTest, ViewportsShowModelSpaceClippedAndWithoutTheirFrozenLayers) {
  Database db;
  Load(db, "paper.dxf");
  PlotRequest r = OneToOne({0, 0}, {400, 280}, PlotFormat::kPng, "paper.png");
  r.layout_name = "Layout1";

  Result<PlotResult> plotted = plot_layout(db, r);
  ASSERT_TRUE(plotted.ok()) << plotted.error().message;
  // Paper (x, y) lies at sheet (x + 10, y + 10); the view maps model (500, 500) to
  // paper (100, 100) at twice the size.
  EXPECT_TRUE(Ink(r.output, {10 + 100, 10 + 90}));    // model (500, 495)
  EXPECT_TRUE(Ink(r.output, {10 + 50, 10 + 100}));    // the border's left side
  EXPECT_FALSE(Ink(r.output, {10 + 100, 10 + 110}));  // the frozen layer's line
  EXPECT_FALSE(Ink(r.output, {10 + 320, 10 + 100}));  // model (610, 500): outside the viewport
  EXPECT_FALSE(Ink(r.output, {10 + 100, 10 + 60}));
}

TEST_F(DrawingKindsTest, GreyTablesPlotColoursAsTheirGrey) {
  Database db;
  Load(db, "kinds.dxf");
  PlotRequest r = OneToOne({0, -20}, {120, 70}, PlotFormat::kPlt, "grey.plt");
  // The pen colours (PC definitions) a plot with the style table uses.
  auto pens = [&](const char* table) {
    r.settings.style_sheet = table;
    EXPECT_TRUE(plot_layout(db, r).ok());
    std::string text = testing::read_text(r.output);
    std::vector<std::array<int, 3>> colours;
    for (size_t at = text.find("PC"); at != std::string::npos; at = text.find("PC", at + 2)) {
      std::string def = text.substr(at + 2, text.find(';', at) - at - 2);
      int pen = 0;
      std::array<int, 3> rgb{};
      if (std::sscanf(def.c_str(), "%d,%d,%d,%d", &pen, &rgb[0], &rgb[1], &rgb[2]) == 4)
        colours.push_back(rgb);
    }
    return colours;
  };
  std::vector<std::array<int, 3>> colour = pens("acad.ctb");
  EXPECT_NE(std::find(colour.begin(), colour.end(), std::array<int, 3>{255, 0, 0}), colour.end());
  std::vector<std::array<int, 3>> grey = pens("grayscale.ctb");
  // Red's luminance, and nothing else but greys.
  EXPECT_NE(std::find(grey.begin(), grey.end(), std::array<int, 3>{76, 76, 76}), grey.end());
  for (const auto& rgb : grey)
    EXPECT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2]) << rgb[0] << "," << rgb[1] << "," << rgb[2];
}

// A mirrored reference's attribute as ezdxf writes it, in a system turned to -Z: its box
// and its ink are where the world sees it (110 to 140), not at its stored point (-140).
TEST_F(DrawingKindsTest, AMirroredAttributeStandsWhereTheWorldSeesIt) {
  Database db;
  Load(db, "mirrored.dxf");
  const BlockReference* reference = nullptr;
  for (ObjectId id : db.object_as<BlockTableRecord>(db.model_space_id())->live_entities())
    if (const auto* found = db.object_as<BlockReference>(id))
      reference = found;
  ASSERT_NE(reference, nullptr);
  std::optional<Extents3d> box = reference->geom_extents();
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->min_point.x, 100, 1e-9);
  EXPECT_NEAR(box->max_point.x, 200, 1e-9);

  // World (x, y) lies at sheet (x - 90, y + 15).
  PlotRequest r = OneToOne({100, -5}, {300, 40}, PlotFormat::kPng, "mirrored.png");
  ASSERT_TRUE(plot_layout(db, r).ok());
  EXPECT_TRUE(InkBetween(r.output, {110 - 90, 10 + 15}, {140 - 90, 20 + 15}));
  // Written leftwards from there, as a mirror shows it.
  EXPECT_FALSE(InkBetween(r.output, {145 - 90, 5 + 15}, {300 - 90, 40 + 15}));
}

}  // namespace
}  // namespace platform::cad::plot

/*
 * Plots small fixture drawings with plot_layout() and judges the outcome by what lands on disk:
 * page sizes, texts and fonts read back with command-line tools, pen coordinates taken from PLT
 * text, and dark pixels of a rendered PDF page. A script makes the drawings before the first test,
 * Load() reads one into a database, Window() and A3() supply the settings and the sheet, and Out()
 * names the result in the same folder. Failure cases check the error code and that no output is
 * left behind.
 */
#include "platform/cad/plot/plot_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/cad/entities/text_entities.h"
#include "platform/cad/plot/canvas/hpgl_canvas.h"
#include "platform/cad/plot/plot_test_support.h"
#include "platform/cad/plot/standard_scales.h"
#include "platform/cad/test_support.h"
#include "testkit/file_size_limit.h"

namespace platform::cad::plot {
namespace {

// The fixture drawings, made once for the whole suite.
class PlotEngineTest : public ::testing::Test {
 protected:
  // The folder must exist before the script runs, because its path is the script's argument. The
  // script's result is kept in made_ and not judged here: a failed run shows when Load() cannot
  // read its drawing.
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    made_ = testing::run_python_script(std::filesystem::path(ATELION_SOURCE_DIR) /
                                           "platform/cad/plot/testdata/make_plot_fixtures.py",
                                       {folder_->path().string()});
  }
  // Deletes what SetUpTestSuite() allocated; the null keeps the static pointer from dangling once
  // the suite is over.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // ASSERT_TRUE needs a void function, so the drawing goes into the caller's database instead of
  // being returned. The script's output is printed with a failure, since a missing drawing is
  // explained there.
  void Load(Database& db, const char* name) {
    Result<void> read = db.read_dxf_file(folder_->path() / name);
    ASSERT_TRUE(read.ok()) << made_.output << (read.ok() ? "" : read.error().message);
  }
  // Outputs lie beside the fixture drawings, so an output must not take a drawing's name.
  static std::filesystem::path Out(const std::string& name) { return folder_->path() / name; }

  // The name must match an entry of the media list exactly enough to be found, since the result is
  // dereferenced at once. The sheet has no margins, so plotted coordinates count from the sheet's
  // own corner.
  static MediaSize A3() {
    return *find_media(iso_file_plotter_media(), "ISO_full_bleed_A3_(420.00_x_297.00_MM)");
  }
  // Sets only the plot type and the area; scale, rotation, origin and centring keep the defaults
  // of LayoutSettings. Tests that set no scale count on that default being scale to fit.
  static LayoutSettings Window(Point2d low, Point2d high) {
    LayoutSettings s;
    s.plot_type = PlotType::kWindow;
    s.window_min = low;
    s.window_max = high;
    return s;
  }

  // The pen-down coordinates of a PLT file, in millimetres.
  static std::vector<Point2d> PenDownPoints(const std::filesystem::path& plt) {
    std::string text = testing::read_text(plt);
    std::vector<Point2d> points;
    // Each PD command runs to its semicolon and holds a list of x,y pairs. The search resumes two
    // characters on, past the letters just found, or it would find the same command for ever.
    for (size_t at = text.find("PD"); at != std::string::npos; at = text.find("PD", at + 2)) {
      size_t end = text.find(';', at);
      std::vector<double> values = PltMillimetres(text.substr(at + 2, end - at - 2));
      // Testing i + 1 drops a last value without a partner, and a PD without coordinates adds no
      // point.
      for (size_t i = 0; i + 1 < values.size(); i += 2)
        points.push_back({values[i], values[i + 1]});
    }
    return points;
  }

  // Dark pixels of a PDF's first page in one quarter of it (upper or lower, left or right),
  // rendered without antialiasing so that the thinnest line is a whole pixel.
  static size_t DarkPixelsInQuarter(const std::filesystem::path& pdf, bool upper, bool left) {
    std::filesystem::path prefix = pdf.string() + ".grey";
    // With -singlefile the tool adds no page number, so the grey image is exactly the prefix plus
    // ".pgm".
    testing::command_output("pdftoppm -r 36 -gray -aa no -aaVector no -singlefile '" +
                            pdf.string() + "' '" + prefix.string() + "'");
    std::string pgm = testing::read_text(prefix.string() + ".pgm");
    std::istringstream in(pgm);  // "P5 <width> <height> 255", one blank, the grey bytes
    std::string magic;
    int width = 0, height = 0, max = 0;
    in >> magic >> width >> height >> max;
    // Takes exactly one blank after the header. Skipping white space with >> would also swallow
    // leading grey bytes that happen to have a blank's value. After this, tellg() is the offset of
    // the first pixel.
    in.get();
    std::string grey = pgm.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(magic, "P5");
    // EXPECT rather than ASSERT, because this function returns a value and ASSERT needs a void
    // one.
    EXPECT_EQ(grey.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    size_t dark = 0;
    // The rows of a PGM run from the top down, so the upper half starts at row 0. Halves are
    // rounded down: of 5 columns, the left quarter takes 0 and 1, the right one 2 and 3, and
    // column 4 belongs to neither.
    const int top = upper ? 0 : height / 2, left_edge = left ? 0 : width / 2;
    for (int y = top; y < top + height / 2; ++y) {
      for (int x = left_edge; x < left_edge + width / 2; ++x) {
        size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        // The bound keeps a short image from being read past its end. The cast matters where char
        // is signed: a light pixel of 200 would read as -56 and count as dark.
        if (at < grey.size() && static_cast<unsigned char>(grey[at]) < 128)
          ++dark;
      }
    }
    return dark;
  }

  // Static, because the suite's set-up runs before any test object exists; all tests share the one
  // folder.
  static testing::TempFolder* folder_;
  static testing::ScriptRun made_;
};
testing::TempFolder* PlotEngineTest::folder_ = nullptr;
testing::ScriptRun PlotEngineTest::made_;

// The window measures 420 by 297 units, exactly the sheet in millimetres, so fitting it must come
// out at 1:1.
TEST_F(PlotEngineTest, TitleFrameToPdfHasTheSheetSizeAndItsChineseTexts) {
  Database db;
  Load(db, "frame_a3.dxf");
  PlotRequest request;
  request.settings = Window({1000, 500}, {1420, 797});
  request.media = A3();
  request.output = Out("frame.pdf");
  Result<PlotResult> result = plot_layout(db, request);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_DOUBLE_EQ(result.value().paper_width_mm, 420);
  EXPECT_DOUBLE_EQ(result.value().paper_height_mm, 297);
  EXPECT_NEAR(result.value().numerator / result.value().denominator, 1.0, 1e-9);
  // A finished plot stands under its final name with no temporary file remaining next to it.
  EXPECT_FALSE(HasTemporaryBeside(Out("frame.pdf")));

  std::string info = testing::command_output("pdfinfo '" + Out("frame.pdf").string() + "'");
  // A point is 1/72 inch: 420 / 25.4 * 72 = 1190.55 and 297 / 25.4 * 72 = 841.89.
  EXPECT_NE(info.find("1190.55 x 841.89 pts"), std::string::npos) << info;
  // The closing "-" sends the extracted text to standard output, where command_output() picks it
  // up.
  std::string text = testing::command_output("pdftotext '" + Out("frame.pdf").string() + "' -");
  for (const char* expected : {"设计单位", "图名", "图号", "总平面布置图", "A3-001",
                               "说明：本图尺寸以毫米计", "居中标题", "第一行说明", "第二行说明"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;
  // Attribute definitions inside the block are not plotted, only the attributes.
  EXPECT_EQ(text.find("DRAWNAME"), std::string::npos) << text;
  // Texts stay texts: the page has fonts, the Chinese ones among them.
  std::string fonts = testing::command_output("pdffonts '" + Out("frame.pdf").string() + "'");
  // Two different Chinese fonts must appear, so texts of both kinds kept a font of their own and
  // did not fall back to a single one.
  EXPECT_NE(fonts.find("NotoSerifCJK"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("NotoSansCJK"), std::string::npos) << fonts;
}

// Same window and sheet as the PDF test; here the resolution decides the size of the image.
TEST_F(PlotEngineTest, TitleFrameToPngAtTheChosenResolution) {
  Database db;
  Load(db, "frame_a3.dxf");
  PlotRequest request;
  request.settings = Window({1000, 500}, {1420, 797});
  request.media = A3();
  request.format = PlotFormat::kPng;
  request.dots_per_inch = 100;
  request.output = Out("frame.png");
  Result<PlotResult> result = plot_layout(db, request);
  ASSERT_TRUE(result.ok()) << result.error().message;
  std::string info = testing::command_output("file '" + Out("frame.png").string() + "'");
  // 420 mm at 100 dots per inch is 1653.5 pixels and 297 mm is 1169.3; both are expected rounded
  // up, so a partly covered last row or column is kept.
  EXPECT_NE(info.find("1654 x 1170"), std::string::npos) << info;
}

// A line (10,10)-(110,60) in the window (0,0)-(200,100), plotted to PLT on an A3 sheet
// (420 x 297, no margins): where its ends land for each placement.
TEST_F(PlotEngineTest, RotationScaleOriginAndCentringPlaceTheArea) {
  // The start and end of each case are sheet positions in millimetres, measured from the
  // lower-left corner.
  Database db;
  Load(db, "line.dxf");
  struct Case {
    const char* name;
    PlotRotation rotation;
    bool standard;
    int scale_index;
    double numerator, denominator;
    bool centred;
    Point2d origin;
    Point2d start, end;
  };
  // How the expected ends arise: fit takes the smaller of 420/200 = 2.1 and 297/100 = 2.97, so
  // (10,10) goes to (21,21). Centring adds (420-200)/2 = 110 and (297-100)/2 = 98.5. A turn keeps
  // the area in the corner: 90 degrees maps (x,y) to (100-y, x), 180 to (200-x, 100-y) and 270 to
  // (y, 200-x), so (110,60) lands on (40,110), (90,40) and (60,90).
  const Case cases[] = {
      {"1:1 at the corner",
       PlotRotation::k0,
       true,
       kScaleOneToOne,
       1,
       1,
       false,
       {0, 0},
       {10, 10},
       {110, 60}},
      {"1:1 with an origin",
       PlotRotation::k0,
       true,
       kScaleOneToOne,
       1,
       1,
       false,
       {20, 30},
       {30, 40},
       {130, 90}},
      {"1:2 custom", PlotRotation::k0, false, 0, 1, 2, false, {0, 0}, {5, 5}, {55, 30}},
      {"fit", PlotRotation::k0, true, kScaleToFit, 1, 1, false, {0, 0}, {21, 21}, {231, 126}},
      {"1:1 centred",
       PlotRotation::k0,
       true,
       kScaleOneToOne,
       1,
       1,
       true,
       {0, 0},
       {120, 108.5},
       {220, 158.5}},
      {"90 degrees",
       PlotRotation::k90,
       true,
       kScaleOneToOne,
       1,
       1,
       false,
       {0, 0},
       {90, 10},
       {40, 110}},
      {"180 degrees",
       PlotRotation::k180,
       true,
       kScaleOneToOne,
       1,
       1,
       false,
       {0, 0},
       {190, 90},
       {90, 40}},
      {"270 degrees",
       PlotRotation::k270,
       true,
       kScaleOneToOne,
       1,
       1,
       false,
       {0, 0},
       {10, 190},
       {60, 90}},
  };
  // Every setting a case varies is written into a fresh request, so nothing carries over from the
  // case before; line.plt is simply overwritten.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotRequest request;
    request.settings = Window({0, 0}, {200, 100});
    request.settings.rotation = c.rotation;
    request.settings.use_standard_scale = c.standard;
    request.settings.standard_scale = c.scale_index;
    request.settings.custom_numerator = c.numerator;
    request.settings.custom_denominator = c.denominator;
    request.settings.centered = c.centred;
    request.settings.origin_mm = c.origin;
    request.media = A3();
    request.format = PlotFormat::kPlt;
    request.output = Out("line.plt");
    Result<PlotResult> result = plot_layout(db, request);
    ASSERT_TRUE(result.ok()) << result.error().message;
    std::vector<Point2d> points = PenDownPoints(Out("line.plt"));
    ASSERT_EQ(points.size(), 1u);  // one segment: its end, after a pen-up to its start
    std::string text = testing::read_text(Out("line.plt"));
    // PenDownPoints() sees only where the pen goes while down, so the start has to be looked for
    // in the raw text, as the pen-up move directly before the PD.
    char start[64];
    std::snprintf(start, sizeof start, "PU%ld,%ld;PD", std::lround(c.start.x * kHpglUnitsPerMm),
                  std::lround(c.start.y * kHpglUnitsPerMm));
    EXPECT_NE(text.find(start), std::string::npos) << text;
    // The file holds whole plotter units, so the position read back may differ from the exact one
    // by the rounding.
    EXPECT_NEAR(points[0].x, c.end.x, 0.05);
    EXPECT_NEAR(points[0].y, c.end.y, 0.05);
  }
}

// The request names no scale, so the engine has to work one out and report it as plotted units per
// drawing unit.
TEST_F(PlotEngineTest, FitReportsTheScaleItUsed) {
  Database db;
  Load(db, "line.dxf");
  PlotRequest request;
  request.settings = Window({0, 0}, {200, 100});
  request.media = A3();
  request.format = PlotFormat::kPlt;
  request.output = Out("fit.plt");
  Result<PlotResult> result = plot_layout(db, request);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The width decides: the height alone would allow 297 / 100 = 2.97, but then 200 units would
  // need 594 mm.
  EXPECT_DOUBLE_EQ(result.value().numerator, 2.1);  // 420 mm over 200 units
  EXPECT_DOUBLE_EQ(result.value().denominator, 1);
}

TEST_F(PlotEngineTest, ExtentsFollowInsertsAndSkipHiddenLayers) {
  Database db;
  Load(db, "insert.dxf");
  // The block's line (0,0)-(10,0) turned 90 degrees, doubled, at (50,50): (50,50)-(50,70).
  // The lines on the layer that is off and on the one not plotted count for nothing.
  auto extents = drawing_extents(db, *db.model_space());
  // The box has no width, as the line stands upright, and must still count as extents.
  ASSERT_TRUE(extents.has_value());
  EXPECT_NEAR(extents->first.x, 50, 1e-9);
  EXPECT_NEAR(extents->first.y, 50, 1e-9);
  EXPECT_NEAR(extents->second.x, 50, 1e-9);
  EXPECT_NEAR(extents->second.y, 70, 1e-9);
}

// One request is changed from step to step. Each step mends the fault of the step before and
// brings in the next, so that the expected code can come from one cause only.
TEST_F(PlotEngineTest, FailuresSayWhyAndLeaveNoFile) {
  Database db;
  Load(db, "line.dxf");
  PlotRequest request;
  request.settings = Window({0, 0}, {200, 100});
  request.media = A3();

  request.layout_name = "Layout9";
  request.output = Out("none.pdf");
  Result<PlotResult> unknown = plot_layout(db, request);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, kPlotErrorUnknownLayout);

  request.layout_name = "model";  // any case
  // The custom numbers count only with the standard scale switched off; a denominator of 0 would
  // otherwise go unnoticed.
  request.settings.use_standard_scale = false;
  request.settings.custom_denominator = 0;
  Result<PlotResult> zero = plot_layout(db, request);
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().code, kPlotErrorBadSettings);

  request.settings.custom_denominator = 1;
  // Both corners are now the same point, a window without area.
  request.settings.window_max = request.settings.window_min;
  Result<PlotResult> empty = plot_layout(db, request);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().code, kPlotErrorNothingToPlot);

  // A full reset brings back the window and the standard scale together, leaving the output path
  // as the only fault.
  request.settings = Window({0, 0}, {200, 100});
  request.output = Out("missing-folder") / "x.pdf";
  Result<PlotResult> unwritable = plot_layout(db, request);
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error().code, kPlotErrorCannotWriteOutput);
  // The first three attempts aimed at none.pdf, so one check at the end covers them together.
  EXPECT_FALSE(std::filesystem::exists(Out("none.pdf")));
}

// A text drawn first must not keep what follows from the sheet, whatever its string holds.
// The window fills the A3 sheet's width from its lower-left corner: the line crosses the
// lower-left quarter, the text stands in the upper right.
TEST_F(PlotEngineTest, EntitiesAfterAnOddTextAreStillDrawn) {
  // The last case's string is split in two because a hex escape takes every hex digit that
  // follows: without the split, the letter b would become part of the escape before it.
  struct Case {
    const char* name;
    std::string text_string;
  } const cases[] = {
      {"a surrogate pair as two escapes", "\\U+D83D\\U+DE00"},
      {"a high surrogate escape alone", "a\\U+D83Db"},
      {"a low surrogate escape alone", "\\U+DE00"},
      {"bytes that are no UTF-8",
       "a\xFF\xED\xA0\xBD"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Database db;
    Load(db, "text_line.dxf");
    std::vector<ObjectId> entities = db.model_space()->live_entities();
    ASSERT_EQ(entities.size(), 2u);
    // Relies on the text being the first of the two entities: the line must come after it, or the
    // test would not show that drawing goes on.
    db.object_as<Text>(entities[0])->set_text_string(c.text_string);
    PlotRequest request;
    request.settings = Window({0, 0}, {200, 100});
    request.media = A3();
    request.output = Out("odd_text.pdf");
    Result<PlotResult> result = plot_layout(db, request);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Only the line reaches the lower-left quarter, so a dark pixel there proves it was drawn
    // after the odd text.
    EXPECT_GT(DarkPixelsInQuarter(request.output, false, true), 0u);
  }
}

// A text far too tall for the font engine: outside the window it is not drawn at all,
// inside it its box is, and neither fails the sheet or what is drawn after it. The window
// (0,0)-(200,100) fills the A3 sheet's width: the line crosses the lower-left quarter, the
// tall text's box has its corner at (150,80), in the upper-right quarter.
TEST_F(PlotEngineTest, TextsTooTallForTheFontEngineLoseNothingElse) {
  // At the fitted scale of 2.1, (150,80) lands at (315,168) mm, right of the middle at 210 and
  // above the middle at 148.5. That is why box_shown is judged in the upper-right quarter.
  struct Case {
    const char* name;
    Point3d at;
    double height;
    bool box_shown;
  } const cases[] = {
      {"far outside", {1e6, 1e6, 0}, 1e5, false},
      {"just outside", {150, 300, 0}, 1e5, false},
      {"inside", {150, 80, 0}, 1e5, true},
      {"inside, beyond any size", {150, 80, 0}, 1e300, true},
  };
  for (const Case& c : cases) {
    for (PlotFormat format : {PlotFormat::kPdf, PlotFormat::kPng, PlotFormat::kDwf}) {
      SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(static_cast<int>(format)));
      Database db;
      Load(db, "text_line.dxf");
      // The text is the first entity, so the line is drawn after it and shows whether the sheet
      // went on.
      auto* text = db.object_as<Text>(db.model_space()->live_entities()[0]);
      text->set_position(c.at);
      text->set_height(c.height);
      PlotRequest request;
      request.settings = Window({0, 0}, {200, 100});
      request.media = A3();
      request.format = format;
      request.dots_per_inch = 20;
      // The format comes from request.format and not from the name, so one neutral name serves all
      // three.
      request.output = Out("tall_text.out");
      Result<PlotResult> result = plot_layout(db, request);
      ASSERT_TRUE(result.ok()) << result.error().message;
      // The pixel count reads PDF only; for the other formats it is enough that the plot succeeds.
      if (format != PlotFormat::kPdf)
        continue;
      EXPECT_GT(DarkPixelsInQuarter(request.output, false, true), 0u);
      // Checks both ways: the box must be there when the text is inside, and the quarter must stay
      // blank when it is not.
      EXPECT_EQ(DarkPixelsInQuarter(request.output, true, false) > 0, c.box_shown);
    }
  }
}

// A disk that fills up while the plot is written: the plot fails with the write's reason
// and leaves nothing, neither under its name nor beside it, wherever the writing stopped.
TEST_F(PlotEngineTest, APlotThatCannotBeWrittenWholeLeavesNothing) {
  Database db;
  Load(db, "frame_a3.dxf");
  for (PlotFormat format : {PlotFormat::kPdf, PlotFormat::kPng, PlotFormat::kDwf}) {
    PlotRequest request;
    request.settings = Window({1000, 500}, {1420, 797});
    request.media = A3();
    request.format = format;
    request.dots_per_inch = 30;
    request.output = Out("whole.out");
    // An unhindered plot comes first to learn the full size, from which the limits below are
    // taken.
    ASSERT_TRUE(plot_layout(db, request).ok());
    const auto size = std::filesystem::file_size(request.output);
    // Removed so that a file found later can only come from a plot that should have failed.
    std::filesystem::remove(request.output);
    // Stops the writing early, halfway and one byte before the end; the last catches an error that
    // shows only when the final bytes are flushed.
    for (std::uintmax_t room : {size / 8, size / 2, size - 1}) {
      SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + ", " +
                   std::to_string(room) + " of " + std::to_string(size) + " bytes");
      // Declared outside the block so that it outlives the limit. It starts with a different error
      // code, so the check below cannot pass on the initial value.
      Result<PlotResult> result = Error{kPlotErrorBadSettings, "not plotted yet"};
      {
        // The limit lasts for this block alone; the checks and the next format's full plot run
        // without it.
        testkit::FileSizeLimit limit(room);
        result = plot_layout(db, request);
      }
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().code, kPlotErrorCannotWriteOutput);
      EXPECT_FALSE(std::filesystem::exists(request.output));
      EXPECT_FALSE(HasTemporaryBeside(request.output));
    }
  }
}

}  // namespace
}  // namespace platform::cad::plot

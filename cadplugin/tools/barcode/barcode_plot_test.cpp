// Stamps drawn into a drawing, plotted by the plot engine to PNG and read back by zbarimg:
// what a scanner reads from a plotted sheet.
#include <gtest/gtest.h>

#include <filesystem>

#include "cadplugin/tools/barcode/barcode_class.h"
#include "cadplugin/tools/barcode/barcode_test_support.h"
#include "platform/cad/plot/plot_engine.h"
#include "platform/cad/plot/standard_scales.h"
#include "platform/text/encoding.h"

namespace {

namespace plot = platform::cad::plot;

class BarcodePlotTest : public barcode::testing::StampFixture {
 protected:
  // Plots the stamp's extents with a quiet zone around them at 1:1 on an A4 sheet, in
  // black (a monochrome style table), and lets zbarimg read the PNG.
  std::string PlotAndDecode(double dots_per_inch, const char* zbar_options) {
    auto extents = plot::drawing_extents(db_, *db_.model_space());
    EXPECT_TRUE(extents.has_value());
    if (!extents)
      return {};
    // The stamp alone, without the base drawing's short line at the origin.
    auto [low, high] = *extents;
    low = {std::max(low.x, 50.0), std::max(low.y, 50.0)};
    double margin = std::max(high.x - low.x, high.y - low.y) * 0.2;
    plot::PlotRequest request;
    request.settings.plot_type = plot::PlotType::kWindow;
    request.settings.window_min = {low.x - margin, low.y - margin};
    request.settings.window_max = {high.x + margin, high.y + margin};
    request.settings.standard_scale = plot::kScaleOneToOne;
    request.settings.centered = true;
    request.settings.style_sheet = "monochrome.ctb";
    request.media =
        *plot::find_media(plot::iso_file_plotter_media(), "ISO_full_bleed_A4_(297.00_x_210.00_MM)");
    request.format = plot::PlotFormat::kPng;
    request.dots_per_inch = dots_per_inch;
    request.output = folder_ / "stamp.png";
    auto result = plot::plot_layout(db_, request);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
    return barcode::testing::DecodeImage(request.output, zbar_options);
  }
};

TEST_F(BarcodePlotTest, PlottedEan13StampReadsAsItsThirteenDigits) {
  drawer_.m_ptOrigin = {100, 100, 0};
  drawer_.m_dScale = 0.4;
  drawer_.m_nShowDigits = 1;
  std::string digits = drawer_.DrawEan13("690123456789");
  ASSERT_EQ(digits.size(), 13u);
  EXPECT_EQ(PlotAndDecode(150, ""), digits);
}

TEST_F(BarcodePlotTest, PlottedQrStampReadsAsItsCodePage936Bytes) {
  const std::string text = "标识：TS-2026-001\r单位:测试设计院\r图名：总平面布置图\r图号：A3-001";
  drawer_.m_ptOrigin = {100, 100, 0};
  drawer_.m_dScale = 0.8;
  drawer_.DrawQrCode(text);
  ASSERT_FALSE(drawer_.m_createdIds.empty());
  EXPECT_EQ(PlotAndDecode(150, "-Sbinary"), platform::text::utf8_to_ansi(text).text);
}

}  // namespace

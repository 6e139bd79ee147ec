/*
 * Tests the drawer by turning the polylines it made back into rectangles, painting them into a
 * picture and letting zbarimg read it. Boxes gathers the rectangles from the drawer's id list, and
 * Decode paints and reads them. The tests also compare extents, text positions, layer and colour
 * with values worked out from the settings, and one saves a rotated stamp and passes the file to
 * an audit script.
 */
#include "cadplugin/tools/barcode/barcode_class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "cadplugin/tools/barcode/barcode_test_support.h"
#include "cadplugin/tools/barcode/ean13.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/text/encoding.h"

namespace {

using platform::cad::Point3d;

using barcode::testing::command_output;
using barcode::testing::TestDataScript;

// Every dark module is a bar of its own.
size_t DarkModules(const char* digits) {
  // The result is used unchecked, so the argument must begin with 12 decimal digits.
  auto symbol = ean13::Encode(digits);
  size_t count = 0;
  for (bool dark : symbol->dark)
    count += dark ? 1 : 0;
  return count;
}

class BarcodeClassTest : public barcode::testing::StampFixture {
 protected:
  // Gives an empty id when the table has no style of that name.
  platform::cad::ObjectId StyleId(const std::string& name) const {
    for (auto id : db_.text_style_table()->records()) {
      auto* record = db_.object_as<platform::cad::SymbolTableRecord>(id);
      if (record && record->name() == name)
        return id;
    }
    return {};
  }

  // The wide two-vertex polylines the drawer made, as axis-aligned rectangles.
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (auto id : drawer_.m_createdIds) {
      auto* polyline = db_.object_as<platform::cad::Polyline>(id);
      // Digits and captions are in the id list too; they are no polylines and are passed over.
      if (!polyline)
        continue;
      auto a = *polyline->get_point_at(0), b = *polyline->get_point_at(1);
      double half = *polyline->get_constant_width() / 2;
      // The width extends across the segment, so the direction decides which axis gets the half
      // width. Unrotated EAN bars are vertical, while QR modules and bars turned by 90 degrees are
      // horizontal. The tolerance absorbs the rounding a rotation leaves; other angles would not
      // give true rectangles here.
      bool vertical = std::fabs(a.x - b.x) < 1e-9;
      boxes.push_back(vertical
                          ? Box{a.x - half, std::min(a.y, b.y), a.x + half, std::max(a.y, b.y)}
                          : Box{std::min(a.x, b.x), a.y - half, std::max(a.x, b.x), a.y + half});
    }
    return boxes;
  }

  // Paints the polylines at `pixels_per_unit` with a white margin and lets zbarimg read them.
  std::string Decode(double pixels_per_unit, const char* zbar_options) const {
    std::vector<Box> boxes = Boxes();
    // The bounds start at opposite extremes so that the first box replaces them, which means at
    // least one polyline must exist.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Box& b : boxes) {
      x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1),
      y1 = std::max(y1, b.y1);
    }
    // A fifth of the symbol's width is left white on every side, as readers need a quiet zone
    // around the code.
    const double margin = (x1 - x0) * 0.2;
    int width = static_cast<int>((x1 - x0 + 2 * margin) * pixels_per_unit);
    int height = static_cast<int>((y1 - y0 + 2 * margin) * pixels_per_unit);
    std::vector<bool> image(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (const Box& b : boxes) {
      // Both edges are rounded to pixels by the same rule, rather than one edge and a width, so
      // boxes that share an edge meet without a white seam.
      int px0 = static_cast<int>(std::lround((b.x0 - x0 + margin) * pixels_per_unit));
      int px1 = static_cast<int>(std::lround((b.x1 - x0 + margin) * pixels_per_unit));
      // Picture rows run downwards, so the upper edge of the box gives the first row.
      int py0 = static_cast<int>(std::lround((y1 + margin - b.y1) * pixels_per_unit));
      int py1 = static_cast<int>(std::lround((y1 + margin - b.y0) * pixels_per_unit));
      for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x)
          image[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
              true;
      }
    }
    std::filesystem::path file = folder_ / "stamp.pgm";
    barcode::testing::WriteGreyImage(file, width, height, [&](int x, int y) {
      return image[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    });
    return barcode::testing::DecodeImage(file, zbar_options);
  }
};

TEST_F(BarcodeClassTest, Ean13StampDecodesToItsDigitsAndCheckDigit) {
  drawer_.m_ptOrigin = {100, 200, 0};
  drawer_.m_dScale = 0.5;
  drawer_.m_nShowDigits = 1;
  drawer_.m_textStyleId = StyleId("TessalaneSignStyle");
  EXPECT_EQ(drawer_.DrawEan13("690123456789"), "6901234567892");
  // At scale 0.5 a module is 2.7 * 0.5 = 1.35 units wide, or 10.8 pixels at 8 pixels per unit.
  EXPECT_EQ(Decode(8, ""), "6901234567892");

  // Bars only as polylines of their own, guard bars longer: 43.5 down to 7.5 and -0.5.
  std::vector<Box> boxes = Boxes();
  EXPECT_EQ(boxes.size(), DarkModules("690123456789"));
  double lowest = 1e300, highest = -1e300;
  for (const Box& b : boxes)
    lowest = std::min(lowest, b.y0), highest = std::max(highest, b.y1);
  // The top is 200 + 21.75 = 221.75, and the guard bars end at 200 - 0.25 = 199.75.
  EXPECT_NEAR(highest, 200 + 43.5 * 0.5, 1e-9);
  EXPECT_NEAR(lowest, 200 - 0.5 * 0.5, 1e-9);

  // The digits: three texts on the baseline 0.5 x scale above the origin.
  int texts = 0;
  for (auto id : drawer_.m_createdIds) {
    if (auto* text = db_.object_as<platform::cad::Text>(id)) {
      ++texts;
      EXPECT_NEAR(text->position().y, 200 + 0.5 * 0.5, 1e-9);
      EXPECT_EQ(text->layer(), "VEVuzAdurozEreZizud");
      EXPECT_EQ(text->color().color_index(), 0);
    }
  }
  // One text for the first digit and one for each group of six.
  EXPECT_EQ(texts, 3);
}

TEST_F(BarcodeClassTest, TextsWithoutTwelveDigitsDrawNothing) {
  // Covers an empty text, one that is too short, and one of twelve characters whose last is no
  // digit.
  for (const char* text : {"", "12345", "12345678901x"}) {
    EXPECT_EQ(drawer_.DrawEan13(text), "") << text;
  }
  EXPECT_TRUE(drawer_.m_createdIds.empty());
}

TEST_F(BarcodeClassTest, QrStampsDecodeToTheirCodePage936Bytes) {
  // An all-digit text, an upper-case one, mixed ASCII and Chinese, so that different kinds of
  // content go through the encoder.
  const std::string texts[] = {"20260915123456", "HELLO WORLD", "Stamp: a-101/b?",
                               "某某设计院 A-101 建筑平面图 第3版"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // DrawQrCode adds to the list without emptying it. Without this, Boxes would lay the earlier
    // symbols, drawn at the same origin, over the new one.
    drawer_.m_createdIds.clear();
    drawer_.m_dScale = 1.0;
    EXPECT_EQ(drawer_.DrawQrCode(text), "");
    ASSERT_FALSE(drawer_.m_createdIds.empty());
    // The binary option makes zbarimg give the bytes as they are, without guessing a character
    // set, so they can be compared with the code page 936 text.
    EXPECT_EQ(Decode(4, "-Sbinary"), platform::text::utf8_to_ansi(text).text);
  }
  // Version 1: 21 x 21 modules from -s/2 to 20.5 s across and from s/2 to 21.5 s up.
  drawer_.m_createdIds.clear();
  drawer_.m_dScale = 2.0;
  drawer_.m_ptOrigin = {10, 10, 0};
  drawer_.DrawQrCode("HELLO WORLD");
  // The finder patterns have dark modules at three corners, which is enough for the bounds of the
  // dark boxes to reach all four sides of the symbol.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Box& b : Boxes())
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1),
    y1 = std::max(y1, b.y1);
  EXPECT_NEAR(x0, 10 - 1.0, 1e-9);
  // With s = 2 the right edge is 10 + 41 = 51 and the top edge is 10 + 43 = 53.
  EXPECT_NEAR(x1, 10 + 20.5 * 2, 1e-9);
  EXPECT_NEAR(y0, 10 + 1.0, 1e-9);
  EXPECT_NEAR(y1, 10 + 21.5 * 2, 1e-9);
}

TEST_F(BarcodeClassTest, RotatedStampWithCaptionSavesAndAuditsClean) {
  drawer_.m_nShowDigits = 1;
  drawer_.m_nShowCaption = 1;
  drawer_.m_strCaption = "某某建筑设计研究院";
  // Zero selects the fallback factor, hence the caption height of 6 * 7.5 = 45 expected below.
  drawer_.m_dCaptionHeightFactor = 0;  // 7.5 text heights
  drawer_.m_dRotation = 3.14159265358979323846 / 2;
  drawer_.DrawEan13("400638133393");
  const platform::cad::Text* caption = nullptr;
  for (auto id : drawer_.m_createdIds) {
    auto* text = db_.object_as<platform::cad::Text>(id);
    // The caption is told from the digit texts by its content.
    if (text && text->text_string() == drawer_.m_strCaption)
      caption = text;
  }
  ASSERT_NE(caption, nullptr);
  EXPECT_NEAR(caption->height(), 6.0 * 7.5, 1e-9);
  EXPECT_NEAR(caption->rotation(), 3.14159265358979323846 / 2, 1e-9);
  EXPECT_GT(caption->width_factor(), 0.0);
  // Every bar now runs across: the symbol turned about the origin.
  for (const Box& b : Boxes())
    EXPECT_GT(b.x1 - b.x0, b.y1 - b.y0);

  ASSERT_TRUE(db_.save_as(folder_ / "stamped.dxf").ok());
  // Error output is merged in, so that a failed audit explains itself in the test message.
  std::string audit = command_output(TestDataScript("audit_dxf.py") + " '" +
                                     (folder_ / "stamped.dxf").string() + "' 2>&1");
  EXPECT_NE(audit.find("LWPOLYLINE " + std::to_string(DarkModules("400638133393"))),
            std::string::npos)
      << audit;
  // Three digit texts and the caption.
  EXPECT_NE(audit.find("TEXT 4"), std::string::npos) << audit;
  // A failing command leaves this phrase in its output, so its absence shows that the script ended
  // normally.
  EXPECT_EQ(audit.find("exit status"), std::string::npos) << audit;
}

}  // namespace

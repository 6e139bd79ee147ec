/*
 * Tests text and picture drawing by reading back single pixels of in-memory images. ink_columns
 * reduces drawn text to the span of columns holding dark pixels, which shows whether text appeared
 * and on which side. Canvases whose pixels are read sit in inner blocks, since the destructor
 * flushes the drawing.
 */
#include "platform/ui/paint/canvas.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Columns [from, to) that hold a dark pixel in rows [top, bottom).
std::pair<int, int> ink_columns(const Image& image, int top, int bottom) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = top; y < bottom; ++y)
      if (red_of(image.pixel(x, y)) < 128) {
        if (first < 0)
          first = x;
        last = x;
      }
  // Without ink this gives {-1, 0}, so a first column of 0 or more means something was drawn.
  return {first, last + 1};
}

TEST(CanvasTest, ChineseTextAfterAnEmptyTextStillShows) {
  Image image(200, 40);
  {
    Canvas canvas(image);
    canvas.draw_text("", Rect{0, 0, 100, 20}, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    canvas.fill_rect(Rect{0, 20, 200, 40}, rgb(255, 255, 255));
    canvas.draw_text("待同步", Rect{0, 20, 200, 40}, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  EXPECT_GE(ink_columns(image, 20, 40).first, 0);
}

TEST(CanvasTest, AlignmentAndEllipsis) {
  Font font;
  std::string long_text = "当前文件已经被修改，请注意保存！";
  std::string cut = ellipsize(font, long_text, 80);
  EXPECT_LE(measure_text(font, cut).cx, 80);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(ellipsize(font, "短", 80), "短");
  EXPECT_EQ(face_for(font, "abc"), font.face);
  EXPECT_EQ(face_for(font, "abc中"), "Noto Sans CJK SC");

  Image left(200, 20), right(200, 20);
  {
    Canvas a(left);
    a.draw_text("设置", Rect{0, 0, 200, 20}, DT_LEFT | DT_SINGLELINE);
    Canvas b(right);
    b.draw_text("设置", Rect{0, 0, 200, 20}, DT_RIGHT | DT_SINGLELINE);
  }
  EXPECT_LT(ink_columns(left, 0, 20).first, 4);
  EXPECT_GT(ink_columns(right, 0, 20).second, 196);
  // The height starts at 0, so the value checked below can only come from DT_CALCRECT: two lines,
  // split at the newline.
  Rect measured{0, 0, 200, 0};
  Canvas c(left);
  c.draw_text("一\n二", measured, DT_CALCRECT);
  EXPECT_EQ(measured.height(), 2 * measure_text(font, "Ag").cy);
}

TEST(CanvasTest, StretchedBitmapKeepsTransparency) {
  Image bitmap(2, 2, rgb(255, 0, 255));
  bitmap.set_pixel(0, 0, rgb(0, 0, 255));
  bitmap.make_transparent(rgb(255, 0, 255));
  Image target(20, 20, rgb(255, 255, 255));
  {
    Canvas canvas(target);
    canvas.draw_image(bitmap, Rect{0, 0, 20, 20});
  }
  // Each source pixel covers a 10 by 10 block, so (2, 2) lies in the blue one.
  EXPECT_EQ(target.pixel(2, 2), rgb(0, 0, 255));
  EXPECT_EQ(target.pixel(17, 17), rgb(255, 255, 255));  // the mask colour let the white through
}

}  // namespace
}  // namespace platform::ui

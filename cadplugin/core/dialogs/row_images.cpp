/*
 * Draws the strip in code and registers it as a bitmap, so that it can be loaded by its number.
 * RowImageList registers first, then loads the strip and cuts it into icons.
 */
#include "cadplugin/core/dialogs/row_images.h"

#include "platform/ui/dialogs/grid.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

constexpr ui::Colour kRowImageMask = ui::rgb(192, 192, 192);
constexpr int kRowImagePx = 16;
constexpr int kRowImageCount = 21;

ui::Image RowImageStrip() {
  ui::Image strip(kRowImagePx * kRowImageCount, kRowImagePx, kRowImageMask);
  auto draw = [&](int index, ui::Colour colour, bool folded) {
    const int x0 = index * kRowImagePx;
    for (int y = 2; y < 14; ++y) {
      for (int x = 3; x < 13; ++x) {
        const bool edge = y == 2 || y == 13 || x == 3 || x == 12;
        // A folded icon leaves out x 9-12 of rows 2-5, which stay unpainted and look like a
        // turned-down corner.
        if (folded && x > 8 && y < 6)
          continue;
        strip.set_pixel(x0 + x, y, edge ? ui::rgb(0, 0, 128) : colour);
      }
    }
  };
  draw(kDrawingRowImage, ui::rgb(255, 255, 255), true);
  draw(kFrameRowImage, ui::rgb(255, 240, 160), false);
  return strip;
}

}  // namespace

void RegisterRowImages() {
  // A width of 0 means that no such bitmap is there yet; otherwise the strip is not drawn again.
  if (ui::load_bitmap(IDB_ROW_IMAGES).width() == 0)
    ui::register_bitmap(IDB_ROW_IMAGES, RowImageStrip());
}

std::vector<ui::Image> RowImageList() {
  RegisterRowImages();
  return ui::split_image_list(ui::load_bitmap(IDB_ROW_IMAGES), kRowImagePx, kRowImageMask);
}

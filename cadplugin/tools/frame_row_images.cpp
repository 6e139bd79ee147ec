/*
 * Draws the drawing and frame pictures into one strip, registers it under the bitmap's id when
 * none is there, and cuts it into the grid's image list.
 */
#include "cadplugin/tools/frame_row_images.h"

#include "platform/ui/dialogs/grid.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

constexpr ui::Colour kImageMask = ui::rgb(192, 192, 192);
constexpr int kImagePx = 16;
// One more than the highest index used, 20, so the strip is 21 * 16 = 336 pixels wide.
constexpr int kImageCount = 21;

// A sheet outlined in dark blue: a drawing's with a folded corner, a frame's plain.
ui::Image DrawRowImages() {
  // Cells that are not drawn keep the mask colour.
  ui::Image strip(kImagePx * kImageCount, kImagePx, kImageMask);
  auto draw = [&](int index, ui::Colour colour, bool folded) {
    const int x0 = index * kImagePx;
    for (int y = 2; y < 14; ++y) {
      for (int x = 3; x < 13; ++x) {
        const bool edge = y == 2 || y == 13 || x == 3 || x == 12;
        // Leaves out x 9 to 12 and y 2 to 5, a corner of 4 x 4 pixels that stays in the mask
        // colour.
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

void RegisterFrameRowImages() {
  // A width of 0 stands for no bitmap, so one registered earlier is not replaced.
  if (ui::load_bitmap(IDB_FRAME_ROW_IMAGES).width() == 0)
    ui::register_bitmap(IDB_FRAME_ROW_IMAGES, DrawRowImages());
}

std::vector<ui::Image> FrameRowImageList() {
  RegisterFrameRowImages();
  return ui::split_image_list(ui::load_bitmap(IDB_FRAME_ROW_IMAGES), kImagePx, kImageMask);
}

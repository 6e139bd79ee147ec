/*
 * Draws the status picture, the sync animation and two icons in memory and registers them, with
 * one string, under the numbers in mainframe_ids.h. Each drawing function returns a finished image
 * by value, which the registration passes straight on. Code that loads by these numbers needs the
 * registration to have run first.
 */
#include "client/mainframe/resources/mainframe_resources.h"

#include <mutex>

#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/canvas.h"

namespace ui = platform::ui;
using namespace mainframe;

namespace {

constexpr ui::Colour kMagenta = ui::rgb(255, 0, 255);
constexpr ui::Colour kSyncTransparent = ui::rgb(229, 20, 0);
constexpr ui::Colour kBrandBlue = ui::rgb(0, 102, 204);
constexpr int kIconSizePx = 16;

ui::Image StatusPicture() {
  ui::Image image(kStatusPictureWidthPx, kStatusPictureHeightPx, kMagenta);
  ui::Canvas canvas(image);
  canvas.fill_rect(ui::Rect{2, 3, 12, 13}, kBrandBlue);
  canvas.set_text_colour(kBrandBlue);
  canvas.draw_text("Atelion", ui::Rect{16, 0, kStatusPictureWidthPx, kStatusPictureHeightPx}, 0);
  return image;
}

// Nine frames of a turning arrow: a dot that walks round a ring.
ui::Image SyncAnimationStrip() {
  ui::Image strip(kSyncFrameSizePx * kSyncFrameCount, kSyncFrameSizePx, kSyncTransparent);
  ui::Canvas canvas(strip);
  // Dot centres relative to their own frame's corner, clockwise from the top. The ninth equals the
  // first, so a looping strip shows the top position for two frames running.
  static constexpr int kDots[kSyncFrameCount][2] = {{10, 3}, {15, 5}, {17, 10}, {15, 15}, {10, 17},
                                                    {5, 15}, {3, 10}, {5, 5},   {10, 3}};
  for (int i = 0; i < kSyncFrameCount; ++i) {
    int left = i * kSyncFrameSizePx;
    canvas.frame_rect(ui::Rect{left + 3, 3, left + 17, 17}, kBrandBlue);
    int x = left + kDots[i][0];
    int y = kDots[i][1];
    // Frame 2 starts at x 40, so its dot is centred on (57, 10) and spans 55 to 59, inside the
    // frame's 40 to 60.
    canvas.fill_rect(ui::Rect{x - 2, y - 2, x + 2, y + 2}, kBrandBlue);
  }
  return strip;
}

ui::Image GearIcon() {
  ui::Image icon(kIconSizePx, kIconSizePx, ui::rgb(255, 255, 255));
  ui::Canvas canvas(icon);
  canvas.fill_rect(ui::Rect{4, 4, 12, 12}, ui::rgb(96, 96, 96));
  canvas.fill_rect(ui::Rect{6, 6, 10, 10}, ui::rgb(255, 255, 255));
  return icon;
}

ui::Image FrameIcon() {
  ui::Image icon(kIconSizePx, kIconSizePx, kBrandBlue);
  ui::Canvas canvas(icon);
  canvas.fill_rect(ui::Rect{4, 4, 12, 12}, ui::rgb(255, 255, 255));
  return icon;
}

}  // namespace

void RegisterMainFrameResources() {
  static std::once_flag once;
  // Later calls do nothing, and a concurrent one waits until the first has registered everything.
  std::call_once(once, [] {
    ui::register_bitmap(IDB_STATUS_PICTURE, StatusPicture());
    ui::register_bitmap(IDB_SYNC_ANIMATION, SyncAnimationStrip());
    ui::register_icon(IDI_OPTIONS, GearIcon());
    ui::register_icon(IDR_MAINFRAME, FrameIcon());
    ui::register_string(IDS_LOGGED_IN_USER, kLoggedInUserFormat);
  });
}

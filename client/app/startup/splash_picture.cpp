/*
 * Paints the splash bitmap in memory: a blue ground, a band across it, the client's name above the
 * band and the version below. The canvas draws into the picture it was built on, and a text takes
 * the font and colour selected last, so both are set before each draw_text call.
 */
#include "client/app/startup/splash_picture.h"

#include "client/app/startup/splash_dlg.h"
#include "platform/ui/paint/canvas.h"

namespace ui = platform::ui;

namespace {

constexpr ui::Colour kBackground = ui::rgb(0x1F, 0x4E, 0x79);  // the built-in picture's blue
constexpr ui::Colour kBand = ui::rgb(0x2E, 0x75, 0xB6);
constexpr ui::Colour kName = ui::rgb(0xFF, 0xFF, 0xFF);
constexpr ui::Colour kVersion = ui::rgb(0xD6, 0xE4, 0xF0);
constexpr int kNameHeightPx = 96;
constexpr int kVersionHeightPx = 28;
constexpr int kMarginPx = 64;

}  // namespace

ui::Image MakeSplashPicture(const std::string& strVersion) {
  ui::Image picture(kSplashPictureWidthPx, kSplashPictureHeightPx, kBackground);
  ui::Canvas canvas(picture);
  // A band across the lower third, under the version.
  canvas.fill_rect({0, 360, kSplashPictureWidthPx, 372}, kBand);
  ui::Font name;
  name.height_px = kNameHeightPx;
  name.weight = 700;
  canvas.select_font(name);
  canvas.set_text_colour(kName);
  // Aligned to the bottom of rows 180 to 340, the name ends 20 pixels above the band, which starts
  // at row 360.
  canvas.draw_text(kSplashClientName, ui::Rect{kMarginPx, 180, kSplashPictureWidthPx, 340},
                   ui::DT_LEFT | ui::DT_BOTTOM | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
  ui::Font version;
  version.height_px = kVersionHeightPx;
  canvas.select_font(version);
  canvas.set_text_colour(kVersion);
  canvas.draw_text("版本 " + strVersion,
                   ui::Rect{kMarginPx, 392, kSplashPictureWidthPx - kMarginPx, 440},
                   ui::DT_LEFT | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
  return picture;
}

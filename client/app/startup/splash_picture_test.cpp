#include "client/app/startup/splash_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/app/startup/splash_dlg.h"
#include "client/sysutil/system_utils.h"
#include "platform/fs/test_folder.h"

namespace ui = platform::ui;

namespace {

int CountColour(const ui::Image& picture, const ui::Rect& r, ui::Colour colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      n += picture.pixel(x, y) == colour ? 1 : 0;
  return n;
}

bool SameIn(const ui::Image& a, const ui::Image& b, const ui::Rect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return false;
  return true;
}

const ui::Rect kNameArea{64, 180, 860, 340};
const ui::Rect kVersionArea{64, 392, 796, 440};

}  // namespace

// The name in white above the band, the version below it; the blue elsewhere.
TEST(SplashPictureTest, ShowsTheNameAndTheVersionOnTheBlue) {
  const ui::Image picture = MakeSplashPicture("1.0.0.1");
  ASSERT_EQ(picture.width(), kSplashPictureWidthPx);
  ASSERT_EQ(picture.height(), kSplashPictureHeightPx);
  const ui::Colour blue = ui::rgb(0x1F, 0x4E, 0x79);
  EXPECT_EQ(picture.pixel(5, 5), blue);
  EXPECT_EQ(picture.pixel(kSplashPictureWidthPx - 5, kSplashPictureHeightPx - 5), blue);
  // Strokes of a 96-pixel bold name cover thousands of pixels.
  EXPECT_GT(CountColour(picture, kNameArea, ui::rgb(255, 255, 255)), 2000);
  EXPECT_EQ(CountColour(picture, {0, 0, kSplashPictureWidthPx, 170}, ui::rgb(255, 255, 255)), 0);

  // Another version changes the version's line only.
  const ui::Image other = MakeSplashPicture("2.3.4.5");
  EXPECT_TRUE(SameIn(picture, other, kNameArea));
  EXPECT_FALSE(SameIn(picture, other, kVersionArea));
}

// What the build puts beside the client is that picture, for this build's version.
TEST(SplashPictureTest, TheProgramWritesThePictureOfThisBuild) {
  platform::fs::ScratchFolder folder("atelion-splash-picture");
  const auto path = folder.path() / kSplashPictureName;
  const std::string command = std::string("'") + SPLASH_PICTURE_PATH + "' '" + path.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto written = ui::Image::load_png(path);
  ASSERT_TRUE(written.ok()) << written.error().message;
  const ui::Image expected = MakeSplashPicture(GetClientBuildVersion());
  EXPECT_TRUE(
      SameIn(written.value(), expected, {0, 0, kSplashPictureWidthPx, kSplashPictureHeightPx}));
}

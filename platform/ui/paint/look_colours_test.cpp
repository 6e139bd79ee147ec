#include "platform/ui/paint/look_colours.h"

#include <gtest/gtest.h>

#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

// The palette windows paint with: the scheme's accent, the tint in the frame and faces
// only, a scheme out of range refused, and custom colours over all of it.
TEST(LookColoursTest, TintAndAccentSchemeReachThePaletteUnderTheCustomColours) {
  const Palette white = skin_palette(Skin::kWhite);
  visual_manager().set_skin(Skin::kWhite);
  EXPECT_EQ(visual_manager().colours(), white);  // the start: scheme 0, no tint

  ASSERT_TRUE(set_accent_scheme(8));
  EXPECT_FALSE(set_accent_scheme(kAccentSchemeCount));
  EXPECT_FALSE(set_accent_scheme(-1));
  EXPECT_EQ(accent_scheme(), 8);
  set_look_tint(rgb(0, 0, 255));
  Palette palette = visual_manager().colours();
  EXPECT_EQ(palette.accent, rgb(81, 81, 81));
  EXPECT_EQ(palette.frame, rgb(204, 204, 255));  // white with 20% blue
  EXPECT_EQ(palette.face, tinted(white.face, rgb(0, 0, 255)));
  EXPECT_EQ(palette.text, white.text);

  visual_manager().set_custom_colours(CustomColours{rgb(1, 2, 3), rgb(4, 5, 6), 0, 0});
  palette = visual_manager().colours();
  EXPECT_EQ(palette.frame, rgb(1, 2, 3));
  EXPECT_EQ(palette.accent, rgb(4, 5, 6));

  visual_manager().set_custom_colours(std::nullopt);
  set_look_tint(std::nullopt);
  ASSERT_TRUE(set_accent_scheme(0));
  EXPECT_EQ(visual_manager().colours(), white);
}

}  // namespace
}  // namespace platform::ui

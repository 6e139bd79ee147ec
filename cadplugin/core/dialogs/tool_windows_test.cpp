// Where tool windows are placed.
#include "cadplugin/core/dialogs/tool_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolWindowsTest, AToolWindowLandsUpAndLeftOfTheFramesMiddle) {
  // (1920 - 800) / 2 - 20 = 540 and (1040 - 600) / 2 - 20 = 200.
  EXPECT_EQ(PlaceToolWindow({0, 0, 1920, 1040}, {0, 0, 800, 600}),
            (platform::win::Rect{540, 200, 1340, 800}));
  // The odd pixel is dropped, (801 - 800) / 2 = 0, and the window's own origin (5, 5) plays no
  // part.
  EXPECT_EQ(PlaceToolWindow({0, 0, 801, 601}, {5, 5, 805, 605}),
            (platform::win::Rect{-20, -20, 780, 580}));
}

}  // namespace

/*
 * Checks the view functions against coordinates worked out by hand. A table drives the conversions
 * between systems, a round trip covers a view with direction, twist and target all set, and a
 * second test covers pixels and fitted windows in a client twice as wide as it is high.
 */
#include "platform/cad/host/views/views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace platform::cad {
namespace {

// Compares with a tolerance, since sines, cosines and normalizing leave rounding errors.
void expect_near(const Point3d& got, const Point3d& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

TEST(ViewsTest, TransBetweenWorldAndDisplay) {
  ViewState plan;
  plan.target = {10, 20, 0};
  ViewState twisted = plan;
  // A quarter turn: world (11,20) lies (1,0) from the target and must read (0,1) in display
  // coordinates.
  twisted.twist = std::numbers::pi / 2;
  ViewState oblique;
  // The point (1,1,1) lies on this direction, so its display x and y vanish and z is its distance
  // from the target at the origin, the square root of 3.
  oblique.direction = {1, 1, 1};
  const struct {
    const char* name;
    ViewState view;
    Point3d in;
    int from, to;
    bool displacement;
    Point3d out;
  } cases[] = {
      {"plan, target subtracted", plan, {15, 25, 3}, kCoordWorld, kCoordDisplay, false, {5, 5, 3}},
      {"user is world", plan, {15, 25, 3}, kCoordUser, kCoordWorld, false, {15, 25, 3}},
      {"displacement keeps no target",
       plan,
       {1, 2, 0},
       kCoordWorld,
       kCoordDisplay,
       true,
       {1, 2, 0}},
      {"twist turns the drawing counter-clockwise",
       twisted,
       {11, 20, 0},
       kCoordWorld,
       kCoordDisplay,
       false,
       {0, 1, 0}},
      {"display to world undoes the twist",
       twisted,
       {0, 1, 0},
       kCoordDisplay,
       kCoordWorld,
       false,
       {11, 20, 0}},
      {"the view direction is the display z",
       oblique,
       {1, 1, 1},
       kCoordWorld,
       kCoordDisplay,
       false,
       {0, 0, std::sqrt(3.0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Point3d out;
    ASSERT_TRUE(trans_point(c.view, c.in, c.from, c.to, c.displacement, &out));
    expect_near(out, c.out);
  }
  // Any point goes there and back in an oblique, twisted view.
  oblique.twist = 0.3;
  oblique.target = {1, 2, 3};
  Point3d there, back;
  ASSERT_TRUE(trans_point(oblique, {4, -5, 6}, kCoordWorld, kCoordDisplay, false, &there));
  ASSERT_TRUE(trans_point(oblique, there, kCoordDisplay, kCoordWorld, false, &back));
  expect_near(back, {4, -5, 6});
  // Code 3 is the first past the display system's 2, so it must be refused.
  EXPECT_FALSE(trans_point(plan, {}, 3, kCoordWorld, false, &back));
}

TEST(ViewsTest, PixelsAndWindowsFollowTheWindowAspect) {
  ViewState view;
  view.center = {50, 50};
  view.height = 100;
  // 100 units over 100 pixels makes one unit per pixel, so the 200 pixels of width span x from -50
  // to 150 around the centre 50.
  const win::Rect client{0, 0, 200, 100};
  expect_near(pixel_to_world(view, client, 0, 0), {-50, 100, 0});
  expect_near(pixel_to_world(view, client, 200, 100), {150, 0, 0});
  expect_near(pixel_to_world(view, client, 100, 50), {50, 50, 0});

  // A wide window needs the height its width gives in a 2:1 window; corners in any order.
  for (auto [a, b] : {std::pair<Point3d, Point3d>{{0, 0, 0}, {40, 10, 0}},
                      std::pair<Point3d, Point3d>{{40, 10, 0}, {0, 0, 0}}}) {
    const ViewState fitted = fit_window(view, a, b, client);
    EXPECT_DOUBLE_EQ(fitted.height, 20);
    EXPECT_EQ(fitted.center, (Point2d{20, 5}));
  }
  // Here the height decides: the width needs only 10/2 = 5, less than the 40 between the corners.
  EXPECT_DOUBLE_EQ(fit_window(view, {0, 0, 0}, {10, 40, 0}, client).height, 40);
}

}  // namespace
}  // namespace platform::cad

/*
 * Converts points between world and display coordinates and derives views from pixels and windows.
 * Everything rests on one set of unit axes built from the view's direction and twist: going to
 * display projects onto them, coming back sums along them. Conversions between systems pass
 * through world coordinates, and nothing is kept between calls.
 */
#include "platform/cad/host/views/views.h"

#include <algorithm>
#include <cmath>

namespace platform::cad {

namespace {

// Below this a view is taken to look straight down the world z axis (DXF's 1/64).
constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
// The smallest view height a window zooms to.
constexpr double kMinViewHeight = 1e-6;

// A zero vector yields the z axis, so a view without a direction becomes a plan view instead of
// dividing by zero.
Vector3d normalized(const Vector3d& v) {
  const double length = v.length();
  return length > 0 ? v * (1.0 / length) : Vector3d{0, 0, 1};
}

double dot(const Vector3d& a, const Vector3d& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Axes {
  Vector3d x, y, z;
};

Axes display_axes(const ViewState& view) {
  const Vector3d z = normalized(view.direction);
  // Near the vertical, world z is almost parallel to the view and their cross product almost
  // vanishes, so world y takes its place. For direction (0,0,1) this gives x0 = (1,0,0).
  const Vector3d x0 = std::fabs(z.x) < kArbitraryAxisLimit && std::fabs(z.y) < kArbitraryAxisLimit
                          ? normalized(Vector3d{0, 1, 0}.cross(z))
                          : normalized(Vector3d{0, 0, 1}.cross(z));
  const Vector3d y0 = z.cross(x0);
  // Axes turned by -twist, so coordinates in them turn by +twist.
  const double c = std::cos(view.twist);
  const double s = std::sin(view.twist);
  return {x0 * c - y0 * s, x0 * s + y0 * c, z};
}

Point3d to_display(const ViewState& view, const Point3d& world, bool displacement) {
  const Axes axes = display_axes(view);
  // A displacement has no position, so the target is not subtracted; the axes still turn it.
  const Vector3d v = displacement ? Vector3d{world.x, world.y, world.z} : world - view.target;
  return {dot(v, axes.x), dot(v, axes.y), dot(v, axes.z)};
}

Point3d from_display(const ViewState& view, const Point3d& display, bool displacement) {
  const Axes axes = display_axes(view);
  // The axes are perpendicular unit vectors, so this sum exactly reverses the dot products of
  // to_display.
  const Vector3d v = axes.x * display.x + axes.y * display.y + axes.z * display.z;
  return displacement ? Point3d{v.x, v.y, v.z} : view.target + v;
}

}  // namespace

bool trans_point(const ViewState& view, const Point3d& in, int from, int to, bool displacement,
                 Point3d* out) {
  auto known = [](int code) { return code >= kCoordWorld && code <= kCoordDisplay; };
  if (!known(from) || !known(to))
    return false;
  // User coordinates pass unchanged, as they equal world ones. An unknown code has already
  // returned, leaving `out` untouched.
  const Point3d world = from == kCoordDisplay ? from_display(view, in, displacement) : in;
  *out = to == kCoordDisplay ? to_display(view, world, displacement) : world;
  return true;
}

Point3d pixel_to_world(const ViewState& view, const win::Rect& client, int x, int y) {
  // At least one pixel, so an empty client area cannot cause a division by zero.
  const int width = std::max(1, client.right - client.left);
  const int height = std::max(1, client.bottom - client.top);
  const double units_per_pixel = view.height / height;
  // Pixel y grows downwards and display y upwards, hence the opposite signs. With centre (50,50),
  // height 100 and a 200 by 100 client, pixel (0,0) gives (-50,100). Display z 0 puts the point in
  // the plane through the target.
  const Point3d display{view.center.x + (x - width / 2.0) * units_per_pixel,
                        view.center.y + (height / 2.0 - y) * units_per_pixel, 0};
  return from_display(view, display, false);
}

ViewState fit_window(const ViewState& view, const Point3d& a, const Point3d& b,
                     const win::Rect& client) {
  const Point3d da = to_display(view, a, false);
  const Point3d db = to_display(view, b, false);
  const int width = std::max(1, client.right - client.left);
  const int height = std::max(1, client.bottom - client.top);
  const double aspect = static_cast<double>(width) / height;
  ViewState fitted = view;
  fitted.center = {(da.x + db.x) / 2, (da.y + db.y) / 2};
  // The larger need wins: a 40 by 10 window at aspect 2 needs 40/2 = 20, not 10. The minimum keeps
  // coinciding corners from giving a height of zero.
  fitted.height =
      std::max({std::fabs(db.y - da.y), std::fabs(db.x - da.x) / aspect, kMinViewHeight});
  return fitted;
}

}  // namespace platform::cad

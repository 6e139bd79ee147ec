// A drawing window's view and the coordinate systems of the editor (acedTrans):
// world (WCS), user (UCS) and display (DCS) coordinates.
//
// The display system has its origin at the view's target, its z axis along the view
// direction and its x axis found from that direction as DXF finds an entity's x axis
// (the arbitrary-axis rule), then turned by the view's twist, so that a positive twist
// turns the drawing counter-clockwise on the screen. The view centre is a DCS point. This
// host keeps one user system, the world ("UCS W"), so UCS and WCS coordinates agree.
// Thread: any (pure functions).
#pragma once

#include "platform/cad/db/geometry.h"
#include "platform/win/types.h"

namespace platform::cad {

// acedTrans system codes.
inline constexpr int kCoordWorld = 0;
inline constexpr int kCoordUser = 1;
inline constexpr int kCoordDisplay = 2;

// Default lens length of a perspective view, in millimetres (LENSLENGTH).
inline constexpr double kDefaultLensLengthMm = 50.0;

struct ViewState {
  Point2d center;                             // VIEWCTR, in display coordinates
  double height = 1.0;                        // VIEWSIZE, drawing units
  Vector3d direction{0, 0, 1};                // VIEWDIR, from the target towards the viewer
  Point3d target;                             // TARGET
  double twist = 0;                           // VIEWTWIST, radians
  double lens_length = kDefaultLensLengthMm;  // LENSLENGTH
  double front_clip = 0;                      // FRONTZ
  double back_clip = 0;                       // BACKZ
  int mode = 0;  // VIEWMODE bits (1 perspective, 2 front clip, 4 back clip)
  bool operator==(const ViewState&) const = default;
};

// A point (or, with `displacement`, a vector) from one system to another; false for an
// unknown system code.
bool trans_point(const ViewState& view, const Point3d& in, int from, int to, bool displacement,
                 Point3d* out);

// The world point under pixel (x, y) of a view window of `client` size (acedCoordFromPixelToWorld).
Point3d pixel_to_world(const ViewState& view, const win::Rect& client, int x, int y);

// The view that shows the window between two world corners (in either order) whole, in a
// window of `client` size: the centre between them, the height taken so that the width fits.
ViewState fit_window(const ViewState& view, const Point3d& a, const Point3d& b,
                     const win::Rect& client);

}  // namespace platform::cad

// Entity kinds whose geometry is a frame or a set of points around other content: raster
// images and wipeouts (a picture frame in the drawing's plane, clipped by a boundary) and
// the multileader (content and leader lines). They keep their tags as read; what they add
// is their grip points, in the order AutoCAD offers them, and so their extents.
#pragma once

#include <string_view>
#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

// IMAGE. The frame: insertion point 10 at the lower left corner of pixel (0, 0)'s row,
// one pixel's u (11) and v (12) vectors, the size in pixels (13); the boundary (14) is
// in pixel coordinates with its origin at the top left pixel's centre, as two corners of
// a rectangle (71 = 1) or a polygon's vertices (71 = 2).
class RasterImage : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbRasterImage";
  // The frame's corners, or the clip boundary's vertices when clipping is on (70 bit 4
  // and 280 = 1), in world coordinates; a rectangle gives its four corners.
  std::vector<Point3d> grip_points() const override;

 protected:
  // The subclass that holds the frame: AutoCAD writes it in AcDbRasterImage, which a
  // wipeout follows with its own; ezdxf writes a wipeout's in AcDbWipeout alone.
  std::string_view frame_marker() const;
};

// WIPEOUT: an image whose boundary is always the masking area.
class Wipeout : public RasterImage {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbWipeout";
};

// MULTILEADER (AcDbMLeader): its context data holds the content's location (text 12,
// block 15) and, per leader, the landing point (10 in LEADER{) and each leader line's
// vertices (10 in LEADER_LINE{).
class MLeader : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbMLeader";
  // The content's location, then the landing points and leader vertices in file order.
  std::vector<Point3d> grip_points() const override;
  // The text of a text content (304 in CONTEXT_DATA{), with its formatting codes; empty
  // for a block content.
  std::string text_contents() const;
};

}  // namespace platform::cad

/*
 * Works out the points that outline images, wipeouts and multileaders, reading the tags afresh on
 * each call and storing nothing. An image's clip boundary, or its whole picture, is mapped from
 * pixels to the drawing, and a wipeout inherits this. For a multileader, the tags are walked with
 * a nesting depth that tells what each code means.
 */
#include "platform/cad/entities/frame_entities.h"

#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

namespace {

// 70 bit: show the image clipped by its boundary.
constexpr std::int64_t kUseClippingBoundary = 4;
// 71: the boundary is two corners of a rectangle.
constexpr std::int64_t kRectangularBoundary = 1;

struct Point2dPair {
  double x = 0;
  double y = 0;
};

std::vector<Point2dPair> boundary_of(const DbObject& object, std::string_view marker) {
  std::vector<Point2dPair> points;
  for (const Point3d& p : points_of(object, marker, 14))
    points.push_back({p.x, p.y});
  return points;
}

}  // namespace

// A wipeout shares grip_points with an image, so the subclass is chosen from the tags present and
// not from the C++ type.
std::string_view RasterImage::frame_marker() const {
  return has_subclass(kMarker) ? kMarker : Wipeout::kOwnMarker;
}

std::vector<Point3d> RasterImage::grip_points() const {
  const std::string_view marker = frame_marker();
  const Point3d insert = point(marker, 10);
  const Point3d u = point(marker, 11, {1, 0, 0});
  const Point3d v = point(marker, 12, {0, 1, 0});
  const Point3d size = point(marker, 13, {1, 1, 0});
  // Both groups must agree: the display bit in 70 and the clipping state in 280.
  const bool clipped =
      (integer(marker, 70, 0) & kUseClippingBoundary) != 0 && integer(marker, 280, 0) == 1;
  bool rectangle = integer(marker, 71, kRectangularBoundary) == kRectangularBoundary;
  std::vector<Point2dPair> boundary =
      clipped ? boundary_of(*this, marker) : std::vector<Point2dPair>{};
  // A boundary whose number of points does not fit its type is ignored in favour of the full
  // frame. The code below relies on this when it reads two corners, or the front and back of a
  // polygon.
  if (!clipped || (rectangle && boundary.size() != 2) || (!rectangle && boundary.size() < 3)) {
    // Coordinates count from pixel centres, so the edges lie half a pixel out: a picture of 640 by
    // 480 runs from (-0.5, -0.5) to (639.5, 479.5).
    boundary = {{-0.5, -0.5}, {size.x - 0.5, size.y - 0.5}};  // the whole picture
    rectangle = true;
  }
  if (rectangle) {
    const Point2dPair a = boundary[0];
    const Point2dPair b = boundary[1];
    // The two opposite corners become four, in order around the rectangle.
    boundary = {a, {b.x, a.y}, b, {a.x, b.y}};
  } else if (boundary.front().x == boundary.back().x && boundary.front().y == boundary.back().y) {
    boundary.pop_back();  // a polygon written closed: its first vertex once
  }
  // Boundary pixels count from the top left pixel's centre, rows downwards.
  std::vector<Point3d> points;
  for (const Point2dPair& p : boundary) {
    const double along_u = p.x + 0.5;
    // Rows run down while v points up, hence the subtraction: with 480 rows, a y of -0.5 gives
    // 480, the top edge, and 479.5 gives 0, the insertion point's edge.
    const double along_v = size.y - p.y - 0.5;
    points.push_back({insert.x + u.x * along_u + v.x * along_v,
                      insert.y + u.y * along_u + v.y * along_v,
                      insert.z + u.z * along_u + v.z * along_v});
  }
  return points;
}

namespace {

// Follows the nesting of a multileader's context data: 1 in CONTEXT_DATA{, 2 in LEADER{,
// 3 in LEADER_LINE{. True for a tag that opens or closes a section.
bool StepsSection(int code, std::string_view value, int& depth) {
  // 304 also holds the text of the content.
  if ((code == 300 || code == 302 || code == 304) && value.ends_with('{')) {
    ++depth;
    return true;
  }
  if ((code == 301 || code == 303 || code == 305) && value == "}") {
    --depth;
    return true;
  }
  return false;
}

}  // namespace

std::string MLeader::text_contents() const {
  std::string text;
  int depth = 0;
  for (const Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      const int code = tag_code(i);
      // StepsSection stands first so that it sees every tag and the depth stays right. It also
      // keeps an opening 304 such as LEADER_LINE{ out of the text.
      if (!StepsSection(code, tag_value(i), depth) && depth == 1 && code == 304)
        text += tag_value(i);
    }
  }
  return text;
}

std::vector<Point3d> MLeader::grip_points() const {
  std::vector<Point3d> points;
  int depth = 0;
  for (const Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      const int code = tag_code(i);
      const std::string_view value = tag_value(i);
      if (StepsSection(code, value, depth))
        continue;
      // The depth decides what a code means: a 10 counts inside a leader or a leader line, but not
      // directly in the context data.
      const bool wanted =
          (depth == 1 && (code == 12 || code == 15)) || ((depth == 2 || depth == 3) && code == 10);
      // An x without its y right after it is skipped, while a missing z counts as 0.
      if (!wanted || i + 1 >= span.end || tag_code(i + 1) != code + 10)
        continue;
      Point3d p{dxf::parse_real(tag_value(i)).value_or(0.0),
                dxf::parse_real(tag_value(i + 1)).value_or(0.0), 0};
      if (i + 2 < span.end && tag_code(i + 2) == code + 20)
        p.z = dxf::parse_real(tag_value(i + 2)).value_or(0.0);
      points.push_back(p);
    }
  }
  return points;
}

void register_frame_kinds(EntityKinds& kinds) {
  kinds.add<RasterImage>("IMAGE");
  kinds.add<Wipeout>("WIPEOUT");
  kinds.add<MLeader>("MULTILEADER");
}

}  // namespace platform::cad

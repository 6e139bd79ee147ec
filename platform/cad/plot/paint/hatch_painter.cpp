#include <algorithm>
#include <cmath>

#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/hatch_boundary.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/plot/paint/dash_pattern.h"
#include "platform/cad/plot/paint/entity_painter.h"
#include "platform/cad/plot/paint/painter_geometry.h"
#include "platform/cad/plot/paint/spline_points.h"

namespace platform::cad::plot {

void EntityPainter::paint_hatch(const Hatch& hatch, const Context& c, std::uint32_t rgb,
                                const Pen& pen) {
  HatchBoundary boundary = decode_hatch_boundary(hatch);
  if (!boundary.has_paths)
    return;
  // An edge arc's start and sweep in radians. A clockwise arc is stored mirrored: it starts
  // at the mirrored angle and turns the other way.
  auto arc_span = [](const HatchEdge& edge, double* start, double* sweep) {
    *start = degrees_to_radians(edge.start_angle.value);
    double stop = degrees_to_radians(edge.end_angle.value);
    *sweep = stop - *start;
    while (*sweep <= 0)
      *sweep += 2 * kPi;
    if (!edge.counter_clockwise) {
      *start = -*start;
      *sweep = -*sweep;
    }
  };
  auto polyline_points = [&](const HatchPath& path) {
    std::vector<Point2d> points;
    const std::vector<HatchPath::Vertex>& vertices = path.vertices;
    for (size_t k = 0; k < vertices.size(); ++k) {
      const Point2d& a = vertices[k].point.value;
      const Point2d& b = vertices[(k + 1) % vertices.size()].point.value;
      double bulge = vertices[k].bulge;
      if (bulge == 0) {
        points.push_back(a);
        continue;
      }
      Point2d centre;
      double radius = 0, start = 0;
      double sweep = bulge_centre(a, b, bulge, &centre, &radius, &start);
      std::vector<Point2d> arc = arc_points(centre, radius, start, sweep, c);
      points.insert(points.end(), arc.begin(), arc.end() - 1);
    }
    return points;
  };
  auto edge_points = [&](const HatchPath& path) {
    std::vector<Point2d> points;
    for (const HatchEdge& edge : path.edges) {
      if (edge.kind == HatchEdge::kLine) {
        points.push_back(edge.start.value);
      } else if (edge.kind == HatchEdge::kCircularArc) {
        double start = 0, sweep = 0;
        arc_span(edge, &start, &sweep);
        std::vector<Point2d> arc = arc_points(edge.start.value, edge.radius.value, start, sweep, c);
        points.insert(points.end(), arc.begin(), arc.end() - 1);
      } else if (edge.kind == HatchEdge::kEllipticArc) {
        const Point2d& centre = edge.start.value;
        const Point2d& major = edge.end.value;
        double ratio = edge.radius.value;
        double start = 0, sweep = 0;
        arc_span(edge, &start, &sweep);
        Point2d minor{-major.y * ratio, major.x * ratio};
        int n = arc_segments(std::hypot(major.x, major.y), sweep, c);
        for (int s = 0; s < n; ++s) {
          double t = start + sweep * s / n;
          points.push_back({centre.x + major.x * std::cos(t) + minor.x * std::sin(t),
                            centre.y + major.y * std::cos(t) + minor.y * std::sin(t)});
        }
      } else if (edge.kind == HatchEdge::kSpline) {
        std::vector<Point2d> controls;
        for (const HatchPoint& control : edge.controls)
          controls.push_back(control.value);
        std::vector<Point2d> curve =
            bspline_points(controls, edge.weights, edge.knots, edge.degree);
        if (curve.empty())
          curve = controls;
        if (!curve.empty())
          points.insert(points.end(), curve.begin(), curve.end() - 1);
      }
    }
    return points;
  };
  std::vector<std::vector<Point2d>> loop_points;
  for (const HatchPath& path : boundary.paths) {
    std::vector<Point2d> points = path.is_polyline() ? polyline_points(path) : edge_points(path);
    if (points.size() >= 3)
      loop_points.push_back(std::move(points));
  }
  if (!hatch.is_solid_fill()) {
    const std::vector<dxf::Tag>& tags = hatch.tags();
    for (size_t at = boundary.paths_end; at < boundary.span_end; ++at) {
      if (tags[at].code == 78) {
        paint_pattern(loop_points, hatch, at, c, pen);
        break;
      }
    }
    return;
  }
  std::vector<Point2d> outline;  // every loop, joined: even-odd filling makes holes
  for (const std::vector<Point2d>& points : loop_points) {
    // Loops joined through a return to the first loop's start, so even-odd keeps holes.
    if (!outline.empty())
      outline.push_back(outline.front());
    outline.insert(outline.end(), points.begin(), points.end());
    if (outline.size() != points.size())
      outline.push_back(points.front());
  }
  if (outline.size() >= 3)
    canvas_.fill_polygon(to_sheet(outline, c), rgb);
}

void EntityPainter::paint_pattern(const std::vector<std::vector<Point2d>>& loops,
                                  const Hatch& hatch, size_t at, const Context& c, const Pen& pen) {
  // The pattern lines as the hatch keeps them, already turned and scaled: group 78 the
  // count, then per line 53 angle, 43/44 base point, 45/46 offset, 79 dashes, 49 each.
  const std::vector<dxf::Tag>& tags = hatch.tags();
  auto value = [&](size_t k) { return dxf::parse_real(tags[k].value).value_or(0.0); };
  long count = static_cast<long>(value(at++));
  if (loops.empty() || count <= 0)
    return;
  Point2d low = loops[0][0], high = loops[0][0];
  for (const auto& loop : loops)
    for (const Point2d& p : loop)
      low = {std::min(low.x, p.x), std::min(low.y, p.y)},
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  size_t lines_drawn = 0;
  for (long line = 0; line < count && at < tags.size(); ++line) {
    while (at < tags.size() && tags[at].code != 53)
      ++at;
    if (at >= tags.size())
      break;
    double angle = degrees_to_radians(value(at++));
    Point2d base, offset;
    std::vector<double> dashes;
    while (at < tags.size() && tags[at].code != 53 && tags[at].code != 47 && tags[at].code != 98 &&
           tags[at].code != 1001) {
      int code = tags[at].code;
      double v = value(at);
      if (code == 43)
        base.x = v;
      else if (code == 44)
        base.y = v;
      else if (code == 45)
        offset.x = v;
      else if (code == 46)
        offset.y = v;
      else if (code == 49)
        dashes.push_back(v);
      ++at;
    }
    Point2d dir{std::cos(angle), std::sin(angle)};
    Point2d normal{-dir.y, dir.x};
    // Successive lines lie `spacing` apart across the direction, shifted along it.
    double spacing = offset.x * normal.x + offset.y * normal.y;
    double shift = offset.x * dir.x + offset.y * dir.y;
    if (!(std::fabs(spacing) > 0))
      continue;
    // Which lines cross the boundary's box.
    double lo = 1e300, hi = -1e300;
    for (Point2d corner : {low, high, Point2d{low.x, high.y}, Point2d{high.x, low.y}}) {
      double across = (corner.x - base.x) * normal.x + (corner.y - base.y) * normal.y;
      lo = std::min(lo, across / spacing);
      hi = std::max(hi, across / spacing);
    }
    double first = std::ceil(std::min(lo, hi)), last = std::floor(std::max(lo, hi));
    if (last - first + static_cast<double>(lines_drawn) > static_cast<double>(kMaxDashesCount))
      return;  // a spacing too fine for the area: the pattern would not end
    for (double k = first; k <= last; ++k) {
      Point2d origin = add(add(base, normal, k * spacing), dir, k * shift);
      // Where the line crosses the loops; inside is between odd and even crossings.
      std::vector<double> cuts;
      for (const auto& loop : loops) {
        for (size_t e = 0; e < loop.size(); ++e) {
          const Point2d& a = loop[e];
          const Point2d& b = loop[(e + 1) % loop.size()];
          double da = (a.x - origin.x) * normal.x + (a.y - origin.y) * normal.y;
          double db = (b.x - origin.x) * normal.x + (b.y - origin.y) * normal.y;
          if ((da > 0) == (db > 0))
            continue;
          double f = da / (da - db);
          Point2d p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
          cuts.push_back((p.x - origin.x) * dir.x + (p.y - origin.y) * dir.y);
        }
      }
      std::sort(cuts.begin(), cuts.end());
      for (size_t n = 0; n + 1 < cuts.size(); n += 2) {
        ++lines_drawn;
        if (dashes.empty()) {
          canvas_.stroke_polyline(
              to_sheet({add(origin, dir, cuts[n]), add(origin, dir, cuts[n + 1])}, c), false, pen);
          continue;
        }
        // The dashes run from the line's own origin, so neighbouring pieces line up.
        double period = 0;
        for (double d : dashes)
          period += std::fabs(d);
        if (!(period > 0))
          continue;
        double start = std::floor(cuts[n] / period) * period;
        std::vector<double> phased = dashes;
        std::vector<std::vector<Point2d>> pieces =
            apply_dashes({add(origin, dir, start), add(origin, dir, cuts[n + 1])}, false, phased);
        for (const auto& piece : pieces) {
          // Keep what lies inside the crossing (the pattern began before it).
          double s0 = (piece.front().x - origin.x) * dir.x + (piece.front().y - origin.y) * dir.y;
          double s1 = (piece.back().x - origin.x) * dir.x + (piece.back().y - origin.y) * dir.y;
          if (s1 < cuts[n])
            continue;
          s0 = std::max(s0, cuts[n]);
          canvas_.stroke_polyline(to_sheet({add(origin, dir, s0), add(origin, dir, s1)}, c), false,
                                  pen);
        }
      }
    }
  }
}

}  // namespace platform::cad::plot

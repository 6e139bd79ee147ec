/*
 * Turns a hatch's stored tags into closed loops of points and fills them, either as one polygon or
 * as strokes of its pattern lines. A single cursor walks the tags forward, so the boundary must be
 * read completely before the pattern data behind it. Curved edges become points in the hatch's own
 * coordinates, and the map to the sheet is applied only when something is drawn. The pattern path
 * cuts each line where it meets the loops and keeps every second interval, which gives the same
 * holes as the even-odd fill.
 */
#include <algorithm>
#include <cmath>

#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/plot/paint/dash_pattern.h"
#include "platform/cad/plot/paint/entity_painter.h"
#include "platform/cad/plot/paint/painter_geometry.h"
#include "platform/cad/plot/paint/spline_points.h"

namespace platform::cad::plot {

void EntityPainter::paint_hatch(const Hatch& hatch, const Context& c, std::uint32_t rgb,
                                const Pen& pen) {
  // The boundary loops, read tag by tag from the hatch's subclass.
  const std::vector<dxf::Tag>& tags = hatch.tags();
  std::vector<DbObject::Span> spans = hatch.subclass_spans(Hatch::kMarker);
  if (spans.empty())
    return;
  size_t i = spans[0].begin, end = spans[0].end;
  // A value that does not parse reads as zero rather than stopping the hatch.
  auto real_at = [&](size_t k) { return dxf::parse_real(tags[k].value).value_or(0.0); };
  auto int_at = [&](size_t k) {
    return static_cast<long>(dxf::parse_real(tags[k].value).value_or(0.0));
  };
  // Leaves the cursor on the tag found, not past it, and never moves back. A failed search ends at
  // the end of the span, so nothing can be read after it.
  auto seek = [&](int code) {
    while (i < end && tags[i].code != code)
      ++i;
    return i < end;
  };
  auto next_value = [&](int code, double fallback) {
    // The next tag when it has `code`, else the fallback (optional groups).
    if (i < end && tags[i].code == code)
      return real_at(i++);
    return fallback;
  };
  // An edge arc's start and sweep in radians (codes 50, 51, 73). A clockwise arc is stored
  // mirrored: it starts at the mirrored angle and turns the other way.
  auto next_span = [&](double* start, double* sweep) {
    *start = degrees_to_radians(next_value(50, 0));
    double stop = degrees_to_radians(next_value(51, 360));
    bool ccw = next_value(73, 1) != 0;
    *sweep = stop - *start;
    // The sweep is made positive before the direction is applied. From 350 to 10 degrees gives
    // -340, then 20; equal angles give a full turn. A clockwise arc stored as 30 to 120 becomes
    // start -30, sweep -90, ending at -120.
    while (*sweep <= 0)
      *sweep += 2 * kPi;
    if (!ccw) {
      *start = -*start;
      *sweep = -*sweep;
    }
  };
  std::vector<std::vector<Point2d>> loop_points;
  if (!seek(91))
    return;
  long loops = int_at(i++);
  for (long loop = 0; loop < loops && i < end; ++loop) {
    if (!seek(92))
      break;
    long type = int_at(i++);
    std::vector<Point2d> points;
    if ((type & 2) != 0) {  // polyline loop
      seek(72);
      bool bulges = int_at(i++) != 0;
      // Read only to step past it: the vertices are joined in a ring below whatever it holds.
      next_value(73, 0);
      seek(93);
      long count = int_at(i++);
      std::vector<std::pair<Point2d, double>> vertices;
      for (long k = 0; k < count && seek(10); ++k) {
        Point2d p{real_at(i), 0};
        ++i;
        p.y = next_value(20, 0);
        double bulge = bulges ? next_value(42, 0) : 0;
        vertices.push_back({p, bulge});
      }
      for (size_t k = 0; k < vertices.size(); ++k) {
        const auto& [a, bulge] = vertices[k];
        // The modulo makes the last vertex's bulge describe the segment back to the first.
        const Point2d& b = vertices[(k + 1) % vertices.size()].first;
        if (bulge == 0) {
          points.push_back(a);
          continue;
        }
        Point2d centre;
        double radius = 0, start = 0;
        double sweep = bulge_centre(a, b, bulge, &centre, &radius, &start);
        std::vector<Point2d> arc = arc_points(centre, radius, start, sweep, c);
        // The arc's last point is left out because it is the next vertex, which adds itself. The
        // straight case above likewise adds only its start.
        points.insert(points.end(), arc.begin(), arc.end() - 1);
      }
    } else {
      seek(93);
      long edges = int_at(i++);
      for (long k = 0; k < edges && seek(72); ++k) {
        long kind = int_at(i++);
        if (kind == 1) {  // line
          Point2d a{next_value(10, 0), next_value(20, 0)};
          points.push_back(a);
          // The end point is read only to move the cursor on; the next edge supplies it as its own
          // start.
          next_value(11, 0);
          next_value(21, 0);
        } else if (kind == 2) {  // circular arc
          Point2d centre{next_value(10, 0), next_value(20, 0)};
          double radius = next_value(40, 0);
          double start = 0, sweep = 0;
          next_span(&start, &sweep);
          std::vector<Point2d> arc = arc_points(centre, radius, start, sweep, c);
          points.insert(points.end(), arc.begin(), arc.end() - 1);
        } else if (kind == 3) {  // elliptic arc
          Point2d centre{next_value(10, 0), next_value(20, 0)};
          Point2d major{next_value(11, 0), next_value(21, 0)};
          double ratio = next_value(40, 1);
          double start = 0, sweep = 0;
          next_span(&start, &sweep);
          // The minor axis is the major one turned a quarter turn anticlockwise and scaled: major
          // (4, 0) with ratio 0.5 gives (0, 2).
          Point2d minor{-major.y * ratio, major.x * ratio};
          int n = arc_segments(std::hypot(major.x, major.y), sweep, c);
          // Stops one step short of the end angle, as the next edge begins there.
          for (int s = 0; s < n; ++s) {
            double t = start + sweep * s / n;
            points.push_back({centre.x + major.x * std::cos(t) + minor.x * std::sin(t),
                              centre.y + major.y * std::cos(t) + minor.y * std::sin(t)});
          }
        } else if (kind == 4) {  // spline
          int degree = static_cast<int>(next_value(94, 3));
          bool rational = next_value(73, 0) != 0;
          next_value(74, 0);
          long knot_count = static_cast<long>(next_value(95, 0));
          long control_count = static_cast<long>(next_value(96, 0));
          std::vector<double> knots, weights;
          std::vector<Point2d> controls;
          // The tag code is tested as well as the count, so a count larger than the list does not
          // swallow the groups that follow.
          for (long k2 = 0; k2 < knot_count && i < end && tags[i].code == 40; ++k2)
            knots.push_back(real_at(i++));
          for (long k2 = 0; k2 < control_count && i < end && tags[i].code == 10; ++k2) {
            Point2d p{real_at(i++), 0};
            p.y = next_value(20, 0);
            controls.push_back(p);
            if (i < end && tags[i].code == 42)  // weights beside their points ...
              weights.push_back(real_at(i++));
          }
          while (rational && i < end && tags[i].code == 42)  // ... or after all of them
            weights.push_back(real_at(i++));
          std::vector<Point2d> curve = bspline_points(controls, weights, knots, degree);
          // When no curve comes back, the control points stand in for it, so the loop keeps its
          // rough shape instead of losing an edge.
          if (curve.empty())
            curve = controls;
          if (!curve.empty())
            points.insert(points.end(), curve.begin(), curve.end() - 1);
        }
      }
    }
    // Fewer than three points enclose no area. Dropping them here also means every loop handed to
    // the pattern has a first point.
    if (points.size() >= 3)
      loop_points.push_back(std::move(points));
  }
  if (!hatch.is_solid_fill()) {
    // The cursor is passed on while it rests on the 78 tag, because the pattern reads its line
    // count from there.
    if (seek(78))
      paint_pattern(loop_points, hatch, i, c, pen);
    return;
  }
  std::vector<Point2d> outline;  // every loop, joined: even-odd filling makes holes
  for (const std::vector<Point2d>& points : loop_points) {
    // Loops joined through a return to the first loop's start, so even-odd keeps holes.
    if (!outline.empty())
      outline.push_back(outline.front());
    outline.insert(outline.end(), points.begin(), points.end());
    // True for every loop but the first. Loops A and B give A0 A1 A2 A0 B0 B1 B2 B0, and closing
    // the polygon returns to A0. The bridge from A0 to B0 is thus walked once each way and cancels
    // under even-odd filling.
    if (outline.size() != points.size())
      outline.push_back(points.front());
  }
  if (outline.size() >= 3)
    canvas_.fill_polygon(to_sheet(outline, c), rgb);
}

// Each pattern line stands for a family of parallel lines. For each family the method finds which
// members can reach the loops' bounding box, cuts each member at the loop edges, and strokes the
// inside intervals, whole or dashed.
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
  // Counts inside intervals across all families, so the limit below applies to the hatch as a
  // whole.
  size_t lines_drawn = 0;
  for (long line = 0; line < count && at < tags.size(); ++line) {
    while (at < tags.size() && tags[at].code != 53)
      ++at;
    if (at >= tags.size())
      break;
    double angle = degrees_to_radians(value(at++));
    Point2d base, offset;
    std::vector<double> dashes;
    // Stops on the next line's 53 without consuming it, so the outer loop finds it. The dash count
    // in 79 is passed over; the 49 groups themselves set the length of the list.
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
    // The spacing divides below, so a family whose lines would coincide is skipped. A negative
    // spacing is fine, since the range takes the lesser and greater quotient.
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
          // A point exactly on the line counts with the negative side. A vertex where the loop
          // passes through is therefore cut once, and one it merely touches gives none or two,
          // which keeps the pairs below in step. It also keeps the divisor from being zero.
          if ((da > 0) == (db > 0))
            continue;
          // Signed distances 3 and -1 give 0.75, three quarters of the way from a to b.
          double f = da / (da - db);
          Point2d p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
          cuts.push_back((p.x - origin.x) * dir.x + (p.y - origin.y) * dir.y);
        }
      }
      // Cuts arrive in edge order, loop by loop, and pair up only once sorted along the line. Cuts
      // 0, 2, 5 and 9 draw 0 to 2 and 5 to 9, leaving 2 to 5 as a hole.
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
        // Absolute values, because gaps are negative: 1.5 and -0.5 make a period of 2.
        for (double d : dashes)
          period += std::fabs(d);
        if (!(period > 0))
          continue;
        // Backs up to a whole number of periods from the line's origin: a cut at 7.5 with period 2
        // starts at 6. Rounding down also holds for cuts before the origin, where -0.5 starts at
        // -2.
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
          // Only the near end needs trimming, since the dashed path already stops at the far cut.
          // With a cut at 7, a dash from 6 to 7.5 is drawn from 7 to 7.5.
          s0 = std::max(s0, cuts[n]);
          canvas_.stroke_polyline(to_sheet({add(origin, dir, s0), add(origin, dir, s1)}, c), false,
                                  pen);
        }
      }
    }
  }
}

}  // namespace platform::cad::plot

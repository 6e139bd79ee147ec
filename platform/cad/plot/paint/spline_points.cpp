/*
 * Turns spline data into a polyline fit for drawing. The entity's tags are gathered into control
 * points, weights and knots, which are checked and then sampled span by span, each sample being
 * interpolated from the degree + 1 control points that govern its span. Data that fails the check
 * yields no points, and the entity then falls back to its fit points, or else its control points.
 */
#include "platform/cad/plot/paint/spline_points.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/plot/paint/painter_geometry.h"

namespace platform::cad::plot {
namespace {

struct Control {
  Point2d point;
  double weight = 1;
};

// De Boor's algorithm on the rational control points (homogeneous coordinates).
Point2d evaluate(const std::vector<Control>& controls, const std::vector<double>& knots, int degree,
                 size_t span, double t) {
  struct H {
    double x, y, w;
  };
  std::vector<H> d(static_cast<size_t>(degree) + 1);
  for (int j = 0; j <= degree; ++j) {
    // The span must lie between degree and the last control point's index, or this subtraction and
    // the knot lookups below leave their arrays.
    const Control& c = controls[span - static_cast<size_t>(degree) + static_cast<size_t>(j)];
    d[static_cast<size_t>(j)] = {c.point.x * c.weight, c.point.y * c.weight, c.weight};
  }
  for (int r = 1; r <= degree; ++r) {
    // Runs downwards because d[j - 1] must still hold the previous round's value when d[j] is
    // overwritten.
    for (int j = degree; j >= r; --j) {
      size_t i = span - static_cast<size_t>(degree) + static_cast<size_t>(j);
      double denominator =
          knots[i + static_cast<size_t>(degree) + 1 - static_cast<size_t>(r)] - knots[i];
      // For degree 1, knots 0 0 1 1, span 1 and t = 0.25, a is 0.25, so controls at x = 0 and x =
      // 10 give 2.5.
      double a = denominator == 0 ? 0 : (t - knots[i]) / denominator;
      H& hi = d[static_cast<size_t>(j)];
      const H& lo = d[static_cast<size_t>(j) - 1];
      hi = {(1 - a) * lo.x + a * hi.x, (1 - a) * lo.y + a * hi.y, (1 - a) * lo.w + a * hi.w};
    }
  }
  const H& p = d[static_cast<size_t>(degree)];
  return p.w == 0 ? Point2d{p.x, p.y} : Point2d{p.x / p.w, p.y / p.w};
}

}  // namespace

std::vector<Point2d> spline_points(const Spline& spline) {
  std::vector<Point2d> controls;
  std::vector<double> knots, weights;
  for (const dxf::Tag& tag : spline.tags()) {
    // An unreadable number counts as 0 instead of being dropped, which keeps the counts of points,
    // weights and knots in step.
    double value = dxf::parse_real(tag.value).value_or(0.0);
    if (tag.code == 10)
      controls.push_back({value, 0});
    else if (tag.code == 20 && !controls.empty())
      controls.back().y = value;
    else if (tag.code == 40)
      knots.push_back(value);
    else if (tag.code == 41)
      weights.push_back(value);
  }
  std::vector<Point2d> points = bspline_points(controls, weights, knots, spline.degree());
  if (!points.empty())
    return points;
  // Fit points only (or data that is no B-spline): the polyline through the fit points,
  // else through the control points.
  for (int i = 0; i < spline.num_fit_points(); ++i)
    if (std::optional<Point3d> p = spline.get_fit_point_at(i))
      points.push_back({p->x, p->y});
  return points.empty() ? controls : points;
}

std::vector<Point2d> bspline_points(const std::vector<Point2d>& control_points,
                                    const std::vector<double>& weights,
                                    const std::vector<double>& knots, int degree) {
  std::vector<Control> controls;
  for (size_t i = 0; i < control_points.size(); ++i)
    controls.push_back({control_points[i], weights.size() == control_points.size() && weights[i] > 0
                                               ? weights[i]
                                               : 1.0});
  size_t n = controls.size();
  // The degree is tested first so that the casts never see a negative number. A cubic with 4
  // control points needs exactly 8 knots.
  bool usable = degree >= 1 && degree <= kMaxSplineDegreeCount && n > static_cast<size_t>(degree) &&
                knots.size() == n + static_cast<size_t>(degree) + 1 &&
                std::is_sorted(knots.begin(), knots.end());
  if (!usable)
    return {};
  std::vector<Point2d> points;
  size_t first = static_cast<size_t>(degree), last = n - 1;
  size_t spans = 0;
  for (size_t s = first; s <= last; ++s)
    spans += knots[s + 1] > knots[s] ? 1 : 0;
  // Shares the segment limit among the spans that have length: 100 spans get the full 16 samples
  // each, 512 get 8. The lower bound of 1 keeps the division from giving 0.
  int per_span = std::clamp(kMaxCurveSegmentsCount / static_cast<int>(std::max<size_t>(spans, 1)),
                            1, kSplineSamplesPerSpanCount);
  for (size_t s = first; s <= last; ++s) {
    if (!(knots[s + 1] > knots[s]))
      continue;
    // Leaves out the span's end, which is the next span's first sample, so joins are not doubled.
    for (int k = 0; k < per_span; ++k) {
      double t = knots[s] + (knots[s + 1] - knots[s]) * k / per_span;
      points.push_back(evaluate(controls, knots, degree, s, t));
    }
  }
  // The end of the last span.
  for (size_t s = last + 1; s-- > first;) {
    // Empty spans at the end are passed over; if no span has length, the result stays empty.
    if (knots[s + 1] > knots[s]) {
      points.push_back(evaluate(controls, knots, degree, s, knots[s + 1]));
      break;
    }
  }
  return points;
}

}  // namespace platform::cad::plot

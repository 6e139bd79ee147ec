// A canvas that only measures: the box around everything drawn on it, texts included (their
// em boxes). With the identity map it gives a drawing's extents.
// Thread: the thread that plots.
#pragma once

#include <algorithm>
#include <limits>

#include "platform/cad/plot/canvas/canvas.h"

namespace platform::cad::plot {

class BoundsCanvas final : public Canvas {
 public:
  void stroke_polyline(const std::vector<Point2d>& points, bool, const Pen&) override {
    for (const Point2d& p : points)
      add(p);
  }
  void fill_polygon(const std::vector<Point2d>& points, std::uint32_t) override {
    for (const Point2d& p : points)
      add(p);
  }
  void draw_text(const std::string& utf8, const TextPlacement& placement, std::uint32_t) override;
  Result<void> finish() override { return Success{}; }

  bool empty() const { return min_.x > max_.x; }
  Point2d min() const { return min_; }
  Point2d max() const { return max_; }

 private:
  void add(const Point2d& p) {
    min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y)};
    max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y)};
  }
  Point2d min_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  Point2d max_{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
};

}  // namespace platform::cad::plot

// Paints the entities of a block on a canvas through a map to the sheet: lines, circles,
// arcs, ellipses, polylines (with widths and bulges), splines, points ($PDMODE, $PDSIZE),
// solids, solid and pattern hatches (boundaries of lines, arcs, ellipses and splines), texts,
// mtext, leaders, dimensions (their blocks), block references expanded with their transform
// (attributes included) and, in a paper space, viewports with model space seen through them
// (clipped to the viewport, its frozen layers left out). Lines take their linetype's dashes
// ($LTSCALE times the entity's scale). Invisible entities and those on layers that are off, frozen
// or not plotted are left out. Curves are drawn as polylines fine enough for the sheet. The
// database must outlive the painter. Thread: the thread that owns the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/plot/canvas/canvas.h"
#include "platform/cad/plot/paint/affine.h"

namespace platform::cad {
class BlockReference;
class Hatch;
class MText;
class Polyline;
class Text;
class Viewport;
}  // namespace platform::cad

namespace platform::cad::plot {

// Nested block references deeper than this are not expanded (a block that holds itself).
inline constexpr int kMaxInsertDepthCount = 16;
// The largest chord error of a curve drawn as a polyline, on the sheet.
inline constexpr double kChordToleranceMm = 0.01;

struct PaintOptions {
  bool monochrome = false;           // every colour black (a monochrome style table)
  bool grayscale = false;            // every colour its grey (a grayscale style table)
  bool viewport_contents = true;     // false: viewports show their border only (extents)
  Point2d clip_min{-1e300, -1e300};  // the canvas's clip (what a viewport's clip narrows)
  Point2d clip_max{1e300, 1e300};
  bool plot_lineweights = true;    // false: every line at the thinnest width
  double lineweight_factor = 1.0;  // sheet millimetres per lineweight millimetre
};

class EntityPainter {
 public:
  EntityPainter(const Database& db, Canvas& canvas, const Affine2d& to_sheet, PaintOptions options);
  void paint_block(const BlockTableRecord& block);
  size_t entities_painted() const { return painted_; }

 private:
  // What entities inside a block reference take from it.
  struct Context {
    Affine2d to_sheet;
    std::string layer;  // for entities on layer "0" inside a block
    std::uint32_t rgb = 0;
    int line_weight = 25;
    std::string linetype = "Continuous";               // for entities of linetype ByBlock
    const std::vector<std::string>* frozen = nullptr;  // layers a viewport freezes
    int depth = 0;
  };
  void paint_block_in(const BlockTableRecord& block, const Context& context);
  void paint_entity(const Entity& entity, const Context& context);
  void paint_reference(const BlockReference& reference, const Context& context,
                       const std::string& layer, std::uint32_t rgb, int line_weight);
  void paint_polyline(const Polyline& polyline, const Context& c, const Pen& pen);
  void paint_text(const Text& text, const Context& c, std::uint32_t rgb);
  void paint_mtext(const MText& text, const Context& c, std::uint32_t rgb);
  void paint_hatch(const Hatch& hatch, const Context& c, std::uint32_t rgb, const Pen& pen);
  void paint_pattern(const std::vector<std::vector<Point2d>>& loops, const Hatch& hatch,
                     size_t pattern_tag, const Context& c, const Pen& pen);
  void paint_point(const Point2d& at, const Context& c, const Pen& pen);
  void paint_viewport(const Viewport& viewport, const Context& c, const Pen& pen);
  void stroke(const std::vector<Point2d>& block_points, bool closed, const Context& c,
              const Pen& pen);
  std::vector<Point2d> to_sheet(const std::vector<Point2d>& points, const Context& c) const;
  int arc_segments(double radius, double sweep, const Context& c) const;
  std::vector<Point2d> arc_points(const Point2d& centre, double radius, double start, double sweep,
                                  const Context& c) const;
  std::string text_family(ObjectId style) const;

  const Database& db_;
  Canvas& canvas_;
  Affine2d to_sheet_;
  PaintOptions options_;
  int default_line_weight_;
  double ltscale_;
  std::vector<double> dashes_;  // the pattern of the entity being painted
  size_t painted_ = 0;
  // The blocks being painted, outermost first: a block met again inside itself is skipped.
  std::vector<const BlockTableRecord*> blocks_on_path_;
};

}  // namespace platform::cad::plot

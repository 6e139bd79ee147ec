/*
 * Plots one layout of a drawing onto a sheet. A request is resolved in order: the layout's block,
 * the area to plot, the scale, the place on the sheet, and then a single transform from drawing
 * units to sheet millimetres. Only after these checks is the output canvas made, clipped, painted
 * and finished. The extents are measured by painting the same block onto a canvas that records
 * bounds, and they also stand in when a display, limits or layout area is not available.
 */
#include "platform/cad/plot/plot_engine.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/db/objects.h"
#include "platform/cad/plot/canvas/bounds_canvas.h"
#include "platform/cad/plot/canvas/hpgl_canvas.h"
#include "platform/cad/plot/paint/entity_painter.h"
#include "platform/cad/plot/standard_scales.h"
#include "platform/text/case.h"

namespace platform::cad::plot {
namespace {

constexpr double kMillimetresPerInch = 25.4;
using Area = std::pair<Point2d, Point2d>;

// Accepts opposite corners in either order: (5, 1) and (2, 8) give (2, 1) and (5, 8).
Area normalised(const Point2d& a, const Point2d& b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

std::optional<Point2d> header_point(const Database& db, std::string_view name) {
  const HeaderVariable* variable = db.header_variable(name);
  if (variable == nullptr)
    return std::nullopt;
  Point2d p;
  bool any = false;
  for (const dxf::Tag& tag : variable->values) {
    if (tag.code == 10)
      p.x = dxf::parse_real(tag.value).value_or(0.0), any = true;
    if (tag.code == 20)
      p.y = dxf::parse_real(tag.value).value_or(0.0);
  }
  // The x group decides whether there is a point at all; a variable with only a y value counts as
  // absent.
  return any ? std::optional<Point2d>(p) : std::nullopt;
}

// A centred view of `height` and `width` (a viewport or a named view).
Area centred_area(const Point2d& centre, double width, double height) {
  return {{centre.x - width / 2, centre.y - height / 2},
          {centre.x + width / 2, centre.y + height / 2}};
}

Error bad_settings(const std::string& what) {
  return Error{kPlotErrorBadSettings, what};
}

bool begins_with_ignore_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::text::equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Model space is matched before the layouts are searched. The result can also be null for a layout
// that is found but whose block cannot be resolved, and plotting reports both cases as an unknown
// layout.
const BlockTableRecord* layout_block(const Database& db, std::string_view layout_name) {
  if (platform::text::equals_ignore_case(layout_name, "Model"))
    return db.model_space();
  for (ObjectId id : db.layouts()) {
    const auto* layout = db.object_as<Layout>(id);
    if (layout != nullptr && platform::text::equals_ignore_case(layout->layout_name(), layout_name))
      return db.object_as<BlockTableRecord>(layout->block_table_record());
  }
  return nullptr;
}

std::optional<Area> drawing_extents(const Database& db, const BlockTableRecord& block) {
  BoundsCanvas bounds;
  PaintOptions options;
  options.viewport_contents = false;  // a viewport's extents are its border
  // Painting with the default transform keeps the recorded bounds in drawing coordinates, as the
  // callers expect.
  EntityPainter painter(db, bounds, Affine2d{}, options);
  painter.paint_block(block);
  if (bounds.empty())
    return std::nullopt;
  return Area{bounds.min(), bounds.max()};
}

Result<Area> plot_area(const Database& db, const BlockTableRecord& block,
                       const LayoutSettings& settings) {
  bool paper = block.is_paper_space();
  // A case either returns its area or breaks out to the extents below. The returned areas may
  // still have no width or height; plot_layout rejects those.
  switch (settings.plot_type) {
    case PlotType::kWindow:
      return normalised(settings.window_min, settings.window_max);
    case PlotType::kDisplay: {
      SymbolTable* vports = db.symbol_table("VPORT");
      // The active viewport is consulted for model space only, so a display plot of a paper-space
      // layout uses the extents.
      const auto* active =
          vports && !paper ? db.object_as<SymbolTableRecord>(vports->get_at("*Active")) : nullptr;
      if (active != nullptr) {
        constexpr std::string_view kVport = "AcDbViewportTableRecord";
        double height = active->real(kVport, 40, 0);
        // The aspect is width over height: a height of 100 with an aspect of 1.5 shows an area 150
        // wide.
        double aspect = active->real(kVport, 41, 1);
        // The centre is a display point, measured from the target (a plan view's).
        const Point3d centre = active->point(kVport, 12);
        const Point3d target = active->point(kVport, 17);
        if (height > 0)
          return centred_area({target.x + centre.x, target.y + centre.y}, height * aspect, height);
      }
      break;  // no saved display: what is drawn
    }
    case PlotType::kLimits: {
      auto low = header_point(db, paper ? "$PLIMMIN" : "$LIMMIN");
      auto high = header_point(db, paper ? "$PLIMMAX" : "$LIMMAX");
      if (low && high)
        return normalised(*low, *high);
      break;
    }
    case PlotType::kView: {
      SymbolTable* views = db.symbol_table("VIEW");
      const auto* view =
          views ? db.object_as<SymbolTableRecord>(views->get_at(settings.view_name)) : nullptr;
      // Unlike the other plot types, a missing view is an error, because the settings asked for it
      // by name.
      if (view == nullptr)
        return bad_settings("the drawing has no view \"" + settings.view_name + "\"");
      constexpr std::string_view kView = "AcDbViewTableRecord";
      Point3d centre = view->point(kView, 10);
      return centred_area({centre.x, centre.y}, view->real(kView, 41), view->real(kView, 40));
    }
    case PlotType::kLayout: {
      const auto* layout = db.object_as<Layout>(block.layout_id());
      if (paper && layout != nullptr) {
        Point3d low = layout->point(Layout::kOwnMarker, 10);
        Point3d high = layout->point(Layout::kOwnMarker, 11);
        // Limits without a positive size are ignored in favour of the extents.
        if (high.x > low.x && high.y > low.y)
          return Area{{low.x, low.y}, {high.x, high.y}};
      }
      break;
    }
    case PlotType::kExtents:
      break;
  }
  std::optional<Area> extents = drawing_extents(db, block);
  if (!extents)
    return Error{kPlotErrorNothingToPlot, "nothing is drawn"};
  return *extents;
}

Result<PlotResult> plot_layout(const Database& db, const PlotRequest& request) {
  const BlockTableRecord* block = layout_block(db, request.layout_name);
  if (block == nullptr)
    return Error{kPlotErrorUnknownLayout, "no layout \"" + request.layout_name + "\""};
  const LayoutSettings& s = request.settings;
  const MediaSize& media = request.media;
  // Written as a negated comparison so that a NaN is refused along with zero and negative sizes;
  // the checks below use the same form.
  if (!(media.printable_width_mm() > 0) || !(media.printable_height_mm() > 0))
    return bad_settings("the media has no printable area");
  Result<Area> area = plot_area(db, *block, s);
  if (!area.ok())
    return area.error();
  auto [low, high] = area.value();
  double w = high.x - low.x, h = high.y - low.y;
  if (!(w > 0) || !(h > 0))
    return Error{kPlotErrorNothingToPlot, "the plotted area is empty"};

  // A quarter turn swaps the sides, so fitting, centring and clipping must use rw and rh, not w
  // and h.
  bool turned = s.rotation == PlotRotation::k90 || s.rotation == PlotRotation::k270;
  double rw = turned ? h : w, rh = turned ? w : h;
  double unit_mm = s.paper_units == PaperUnits::kInches ? kMillimetresPerInch : 1.0;
  double pw = media.printable_width_mm(), ph = media.printable_height_mm();
  double scale = 0;  // sheet millimetres per drawing unit
  if (s.use_standard_scale && s.standard_scale == kScaleToFit) {
    // The tighter side decides: an area of 400 by 100 on a printable 200 by 100 gives min(0.5, 1)
    // = 0.5, and the whole area fits.
    scale = std::min(pw / rw, ph / rh);
  } else if (s.use_standard_scale) {
    std::optional<double> ratio = standard_scale_ratio(s.standard_scale);
    if (!ratio)
      return bad_settings("no standard scale " + std::to_string(s.standard_scale));
    // The ratio is in paper units, so it is converted to millimetres: 0.5 in inches becomes 12.7
    // mm per drawing unit.
    scale = *ratio * unit_mm;
  } else {
    // Must precede the division, which relies on a denominator above zero.
    if (!(s.custom_numerator > 0) || !(s.custom_denominator > 0))
      return bad_settings("the custom scale is not positive");
    scale = s.custom_numerator / s.custom_denominator * unit_mm;
  }
  // Catches what the branches let through, such as a quotient that overflowed to infinity or
  // shrank to zero.
  if (!std::isfinite(scale) || !(scale > 0))
    return bad_settings("the scale cannot be plotted");

  // Where the lower-left corner of the turned area lands on the sheet, in millimetres from the
  // sheet's own corner, hence the added margins.
  Point2d offset{media.margin_left_mm + s.origin_mm.x, media.margin_bottom_mm + s.origin_mm.y};
  // Centring replaces the plot origin. A plot wider than the printable area gets an offset below
  // the margin: 260 mm on 200 mm starts 30 mm before it, and the clip trims both sides equally.
  if (s.centered)
    offset = {media.margin_left_mm + (pw - rw * scale) / 2,
              media.margin_bottom_mm + (ph - rh * scale) / 2};
  // Each turn also shifts by w or h so that the area's lower-left corner is back at (0, 0). At 90
  // degrees (x, y) becomes (h - y, x), which fills a box h wide and w high.
  Affine2d turn;
  switch (s.rotation) {
    case PlotRotation::k0:
      break;
    case PlotRotation::k90:
      turn = {0, 1, -1, 0, h, 0};
      break;
    case PlotRotation::k180:
      turn = {-1, 0, 0, -1, w, h};
      break;
    case PlotRotation::k270:
      turn = {0, -1, 1, 0, 0, w};
      break;
  }
  // The order matters: the turn expects the area to start at (0, 0), and the offset is in
  // millimetres, so it follows the scaling. With low (10, 20), no turn, scale 0.5 and offset (5,
  // 5), the point (30, 40) goes to (20, 20), (10, 10) and then (15, 15).
  Affine2d to_sheet = Affine2d::translation(-low.x, -low.y)
                          .then(turn)
                          .then(Affine2d::scaling(scale, scale))
                          .then(Affine2d::translation(offset.x, offset.y));

  // Starts as an error, which is what the caller gets if no case below replaces it.
  Result<std::unique_ptr<Canvas>> canvas = Error{kPlotErrorBadSettings, "no format"};
  switch (request.format) {
    case PlotFormat::kPdf:
      canvas = make_pdf_canvas(request.output, media.width_mm, media.height_mm);
      break;
    case PlotFormat::kPng:
      canvas =
          make_png_canvas(request.output, media.width_mm, media.height_mm, request.dots_per_inch);
      break;
    case PlotFormat::kDwf:
      canvas = make_dwf_canvas(request.output, media.width_mm, media.height_mm);
      break;
    case PlotFormat::kPlt:
      canvas = make_hpgl_canvas(request.output, media.width_mm, media.height_mm);
      break;
  }
  if (!canvas.ok())
    return canvas.error();
  Canvas& sheet = *canvas.value();
  // The clip is the overlap of the plotted area and the printable area, so entities that reach
  // past a window are cut at its edge and nothing is drawn in the margins.
  Point2d clip_low{std::max(offset.x, media.margin_left_mm),
                   std::max(offset.y, media.margin_bottom_mm)};
  Point2d clip_high{std::min(offset.x + rw * scale, media.margin_left_mm + pw),
                    std::min(offset.y + rh * scale, media.margin_bottom_mm + ph)};
  sheet.set_clip(clip_low, clip_high);

  PaintOptions options;
  // The style sheet's name counts only while plot styles are on; "Monochrome.ctb" matches in any
  // letter case.
  options.monochrome =
      s.plot_with_plot_styles && begins_with_ignore_case(s.style_sheet, "monochrome");
  options.grayscale =
      s.plot_with_plot_styles && begins_with_ignore_case(s.style_sheet, "grayscale");
  // The painter gets the same limits as the canvas, also in sheet millimetres.
  options.clip_min = clip_low;
  options.clip_max = clip_high;
  options.plot_lineweights = s.plot_lineweights;
  options.lineweight_factor = s.scale_lineweights ? scale : 1.0;
  EntityPainter painter(db, sheet, to_sheet, options);
  painter.paint_block(*block);
  // Must follow the painting; a failure here is returned in place of a result.
  Result<void> finished = sheet.finish();
  if (!finished.ok())
    return finished.error();

  PlotResult result;
  result.paper_width_mm = media.width_mm;
  result.paper_height_mm = media.height_mm;
  // Takes the unit conversion out again and reports the ratio with 1 on one side: 0.508 mm per
  // unit in inches is 0.02, reported as 1 to 50, while a ratio of 2 is reported as 2 to 1.
  double paper_units_per_unit = scale / unit_mm;
  if (paper_units_per_unit >= 1) {
    result.numerator = paper_units_per_unit;
    result.denominator = 1;
  } else {
    result.numerator = 1;
    result.denominator = 1 / paper_units_per_unit;
  }
  result.area_min = low;
  result.area_max = high;
  result.entities_plotted = painter.entities_painted();
  return result;
}

}  // namespace platform::cad::plot

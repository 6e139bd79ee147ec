/*
 * Paints the entities of a block onto a canvas. paint_block starts with a base context, and
 * paint_entity resolves layer, colour, linetype and line weight against that context before
 * handing the entity to the drawing code for its kind. References, dimensions and viewports go
 * back into paint_block_in with a changed context, so nested contents inherit values that are
 * already resolved. The current dash pattern is shared state in dashes_: paint_entity sets it,
 * stroke reads it, and it has to be set or cleared before a stroke is made.
 */
#include "platform/cad/plot/paint/entity_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/ocs.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/plot/canvas/font_map.h"
#include "platform/cad/plot/canvas/text_metrics.h"
#include "platform/cad/plot/paint/aci_palette.h"
#include "platform/cad/plot/paint/dash_pattern.h"
#include "platform/cad/plot/paint/painter_geometry.h"
#include "platform/cad/plot/paint/spline_points.h"
#include "platform/cad/plot/paint/text_codes.h"
#include "platform/text/case.h"

namespace platform::cad::plot {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kDefaultLineWeight = 25;  // $LWDEFAULT when the drawing has none
// Lower bound for a curve's segments, so that tiny circles and short arcs still look round.
constexpr int kMinCurveSegmentsCount = 8;
// Where the glyphs of the Noto CJK faces sit in their em: descent and ascent.
constexpr double kDescentEm = 0.12;
constexpr double kAscentEm = 0.88;
// Line pitch of multiline text, in text heights, at spacing factor 1.
constexpr double kMTextLinePitch = 5.0 / 3.0;

}  // namespace

// $LWDEFAULT and $LTSCALE are read once here, while the point settings are looked up again for
// each point painted.
EntityPainter::EntityPainter(const Database& db, Canvas& canvas, const Affine2d& to_sheet,
                             PaintOptions options)
    : db_(db),
      canvas_(canvas),
      to_sheet_(to_sheet),
      options_(options),
      default_line_weight_(static_cast<int>(db.header_integer("$LWDEFAULT", kDefaultLineWeight))),
      ltscale_(db.header_real("$LTSCALE", 1.0)) {}

// The context for entities that stand directly in the painted block: by-block colour comes out
// black and by-block line weight as the drawing's default.
void EntityPainter::paint_block(const BlockTableRecord& block) {
  Context context;
  context.to_sheet = to_sheet_;
  context.layer = std::string(1, '0');  // (assigning "0" trips GCC 12's -Wrestrict)
  context.rgb = kBlack;
  context.line_weight = default_line_weight_;
  paint_block_in(block, context);
}

// blocks_on_path_ holds the blocks being painted from the outermost to this one. A block that
// contains itself, directly or through others, is skipped at its second appearance on the path,
// which ends the recursion. Because the block is removed again afterwards, two references side by
// side to the same block are both painted.
void EntityPainter::paint_block_in(const BlockTableRecord& block, const Context& context) {
  if (std::find(blocks_on_path_.begin(), blocks_on_path_.end(), &block) != blocks_on_path_.end())
    return;
  blocks_on_path_.push_back(&block);
  for (ObjectId id : block.live_entities()) {
    if (const auto* entity = db_.object_as<Entity>(id))
      paint_entity(*entity, context);
  }
  blocks_on_path_.pop_back();
}

std::vector<Point2d> EntityPainter::to_sheet(const std::vector<Point2d>& points,
                                             const Context& c) const {
  std::vector<Point2d> out;
  out.reserve(points.size());
  for (const Point2d& p : points)
    out.push_back(c.to_sheet.apply(p));
  return out;
}

// Takes points in drawing coordinates and cuts the dashes before mapping to the sheet, so dashes
// scale with the insert or viewport around them: a dash of 0.5 in a block inserted at scale 2
// comes out as long as one of 1 outside it. The pieces are stroked open, since apply_dashes has
// already walked the closing side.
void EntityPainter::stroke(const std::vector<Point2d>& points, bool closed, const Context& c,
                           const Pen& pen) {
  if (dashes_.empty()) {
    canvas_.stroke_polyline(to_sheet(points, c), closed, pen);
    return;
  }
  for (const std::vector<Point2d>& piece : apply_dashes(points, closed, dashes_))
    canvas_.stroke_polyline(to_sheet(piece, c), false, pen);
}

// Chooses enough segments to keep each chord within kChordToleranceMm of the curve, measured at
// sheet size. A chord spanning the angle s on radius r strays from the arc by r * (1 - cos(s /
// 2)); solving for s gives the step. With a tolerance of 0.01, a full circle of radius 5 on the
// sheet has a step of about 0.1265 and so needs 50 segments before clamping.
int EntityPainter::arc_segments(double radius, double sweep, const Context& c) const {
  double r = std::fabs(radius) * c.to_sheet.length_scale();
  // Keeps the argument of acos between 0 and 1 and avoids a division by zero for a radius of 0; a
  // NaN radius ends here as well.
  if (!(r > kChordToleranceMm))
    return kMinCurveSegmentsCount;
  double step = 2 * std::acos(1 - kChordToleranceMm / r);
  // Stays a double until it is clamped, because a huge count would not fit the int.
  double n = std::ceil(std::fabs(sweep) / step);
  return static_cast<int>(std::clamp(n, static_cast<double>(kMinCurveSegmentsCount),
                                     static_cast<double>(kMaxCurveSegmentsCount)));
}

// Gives n + 1 points with both ends included, so a full turn repeats its first point at the end.
// Angles are in radians, and a negative sweep runs clockwise.
std::vector<Point2d> EntityPainter::arc_points(const Point2d& centre, double radius, double start,
                                               double sweep, const Context& c) const {
  int n = arc_segments(radius, sweep, c);
  std::vector<Point2d> points;
  points.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    double t = start + sweep * i / n;
    points.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
  }
  return points;
}

std::string EntityPainter::text_family(ObjectId style_id) const {
  const auto* style = db_.object_as<TextStyleTableRecord>(style_id);
  if (style == nullptr)
    return kSansFamily;
  return plot_font_family(style->font().typeface, style->file_name());
}

// Works in a fixed order: visibility and layer first, then colour, linetype and weight, then the
// drawing for the entity's kind. The resolved values, not the entity's raw ones, are what block
// references and dimensions pass down to their contents.
void EntityPainter::paint_entity(const Entity& entity, const Context& c) {
  if (!entity.is_visible())
    return;
  std::string layer_name = entity.layer();
  // Contents of a block on layer "0" take the layer of the reference: a line on "0" in a block
  // inserted on "WALLS" follows the visibility, colour and linetype of "WALLS". As c.layer is
  // itself resolved this way, the rule carries through several levels of nesting.
  if (c.depth > 0 && layer_name == "0")
    layer_name = c.layer;
  // A name without a layer record does not hide the entity; its by-layer properties then fall back
  // to black, Continuous and the default weight.
  const LayerTableRecord* layer = db_.layer(layer_name);
  if (layer != nullptr && (layer->is_off() || layer->is_frozen() || !layer->is_plottable()))
    return;
  // Set only while a viewport's contents are painted: layers frozen in that viewport alone still
  // show elsewhere on the sheet.
  if (c.frozen != nullptr && std::any_of(c.frozen->begin(), c.frozen->end(), [&](const auto& f) {
        return platform::text::equals_ignore_case(f, layer_name);
      }))
    return;

  // Colour: by block takes the reference's, by layer the layer's; white plots black.
  std::uint32_t rgb = kBlack;
  Color color = entity.color();
  if (color.is_by_block())
    rgb = c.rgb;
  else if (color.is_by_layer())
    rgb = layer != nullptr ? (layer->color().method() == Color::Method::kTrueColor
                                  ? layer->color().rgb()
                                  : aci_to_rgb(layer->color().color_index()))
                           : kBlack;
  else if (color.method() == Color::Method::kTrueColor)
    rgb = color.rgb();
  else
    rgb = aci_to_rgb(color.color_index());
  // Only exact white is turned; 0xFEFEFE stays as it is. This comes before the grey conversion, so
  // white ends as black there too.
  if (rgb == kWhite || options_.monochrome)
    rgb = kBlack;
  // Pure red gives 0.299 * 255 = 76.2, hence 0x4C4C4C. The weights add up to 1, so a by-block
  // colour that was already turned grey at the outer level keeps its value when it passes through
  // here again.
  if (options_.grayscale) {
    // The colour's luminance (ITU-R BT.601 weights), as a grey.
    double grey = 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
    auto g = static_cast<std::uint32_t>(std::lround(std::clamp(grey, 0.0, 255.0)));
    rgb = (g << 16) | (g << 8) | g;
  }

  // The resolved name is kept in a variable because a block reference hands it on to its contents
  // for their own BYBLOCK lookups.
  std::string linetype = entity.linetype();
  if (platform::text::equals_ignore_case(linetype, "BYLAYER"))
    linetype = layer != nullptr ? layer->linetype() : "Continuous";
  else if (platform::text::equals_ignore_case(linetype, "BYBLOCK"))
    linetype = c.linetype;
  // Sets the pattern that stroke uses for this entity. The global and the entity's own scale
  // multiply: $LTSCALE 10 and an entity scale of 0.5 lengthen the record's dashes five times.
  dashes_ = linetype_pattern(db_, linetype, ltscale_ * entity.linetype_scale());

  int weight = entity.line_weight();
  if (weight == kLineWeightByLayer)
    weight = layer != nullptr ? layer->line_weight() : kLineWeightDefault;
  else if (weight == kLineWeightByBlock)
    weight = c.line_weight;
  // After the by-layer and by-block lookups, a value that is still negative is no real width and
  // stands for the drawing's default.
  if (weight < 0)
    weight = default_line_weight_;
  // Weights are stored in hundredths, so 35 with a factor of 1 gives a pen of 0.35. The width does
  // not pass through to_sheet, so a scaled insert does not thicken its lines.
  Pen pen{rgb, options_.plot_lineweights ? weight / 100.0 * options_.lineweight_factor : 0.0};

  // Counted before the kind is known and taken back in the last branch. A reference counts as one
  // in addition to its contents, and an entity of a known kind counts even if it draws nothing,
  // such as an empty text.
  ++painted_;
  if (const auto* line = dynamic_cast<const Line*>(&entity)) {
    stroke({xy(line->start_point()), xy(line->end_point())}, false, c, pen);
  } else if (const auto* arc = dynamic_cast<const Arc*>(&entity)) {
    // Arcs run counterclockwise, so an end angle at or below the start lies in a later turn: from
    // 350 to 10 degrees the difference is -340, and one full turn added makes it 20. Equal angles
    // give a full circle.
    double sweep = arc->end_angle() - arc->start_angle();
    while (sweep <= 0)
      sweep += 2 * kPi;
    stroke(arc_points(xy(arc->center()), arc->radius(), arc->start_angle(), sweep, c), false, c,
           pen);
  } else if (const auto* circle = dynamic_cast<const Circle*>(&entity)) {
    std::vector<Point2d> points = arc_points(xy(circle->center()), circle->radius(), 0, 2 * kPi, c);
    // The last point repeats the first after a full turn, and the closed stroke returns there by
    // itself.
    points.pop_back();
    stroke(points, true, c, pen);
  } else if (const auto* ellipse = dynamic_cast<const Ellipse*>(&entity)) {
    Vector3d major = ellipse->major_axis(), minor = ellipse->minor_axis();
    double start = ellipse->start_param(), sweep = ellipse->end_param() - start;
    while (sweep <= 0)
      sweep += 2 * kPi;
    // The major axis serves as the radius, so the flatter parts of the ellipse get at least the
    // precision they need.
    int n = arc_segments(major.length(), sweep, c);
    std::vector<Point2d> points;
    Point2d centre = xy(ellipse->center());
    for (int i = 0; i <= n; ++i) {
      // An ellipse parameter, not the angle of the point seen from the centre: at t = 0 the point
      // is the tip of the major axis, a quarter turn on it is the tip of the minor axis.
      double t = start + sweep * i / n;
      points.push_back({centre.x + major.x * std::cos(t) + minor.x * std::sin(t),
                        centre.y + major.y * std::cos(t) + minor.y * std::sin(t)});
    }
    stroke(points, false, c, pen);
  } else if (const auto* polyline = dynamic_cast<const Polyline*>(&entity)) {
    paint_polyline(*polyline, c, pen);
  } else if (const auto* polyline2d = dynamic_cast<const Polyline2d*>(&entity)) {
    std::vector<Point2d> points;
    for (const Point3d& p : polyline2d->vertex_points())
      points.push_back(xy(p));
    stroke(points, polyline2d->is_closed(), c, pen);
  } else if (const auto* polyline3d = dynamic_cast<const Polyline3d*>(&entity)) {
    std::vector<Point2d> points;
    for (const Point3d& p : polyline3d->vertex_points())
      points.push_back(xy(p));
    stroke(points, polyline3d->is_closed(), c, pen);
  } else if (const auto* leader = dynamic_cast<const Leader*>(&entity)) {
    std::vector<Point2d> points;
    for (const Point3d& p : leader->vertices())
      points.push_back(xy(p));
    stroke(points, false, c, pen);
  } else if (const auto* solid = dynamic_cast<const Solid*>(&entity)) {
    auto k = solid->corners();  // a SOLID's third and fourth corners cross
    // For a unit square stored as (0,0), (1,0), (0,1), (1,1), the stored order would trace a bow
    // tie; swapping the last two walks round the outline.
    canvas_.fill_polygon(to_sheet({xy(k[0]), xy(k[1]), xy(k[3]), xy(k[2])}, c), rgb);
  } else if (const auto* face = dynamic_cast<const Face*>(&entity)) {
    auto k = face->corners();
    stroke({xy(k[0]), xy(k[1]), xy(k[2]), xy(k[3])}, true, c, pen);
  } else if (const auto* hatch = dynamic_cast<const Hatch*>(&entity)) {
    dashes_.clear();  // a hatch's pattern lines carry their own dashes
    paint_hatch(*hatch, c, rgb, pen);
  } else if (const auto* spline = dynamic_cast<const Spline*>(&entity)) {
    stroke(spline_points(*spline), spline->is_closed(), c, pen);
  } else if (const auto* point = dynamic_cast<const PointEntity*>(&entity)) {
    dashes_.clear();
    paint_point(xy(point->position()), c, pen);
  } else if (const auto* viewport = dynamic_cast<const Viewport*>(&entity)) {
    // The frame goes through stroke, so a pattern left in dashes_ would dash it.
    dashes_.clear();
    paint_viewport(*viewport, c, pen);
  } else if (const auto* definition = dynamic_cast<const AttributeDefinition*>(&entity)) {
    // Both attribute kinds are passed on as Text, so they have to be tested before the Text
    // branch, which would accept them without looking at is_invisible. Inside a block a definition
    // is only a template; the attributes of the reference are painted instead.
    if (c.depth == 0 && !definition->is_invisible())
      paint_text(*definition, c, rgb);  // a loose definition shows its tag's default
  } else if (const auto* attribute = dynamic_cast<const Attribute*>(&entity)) {
    if (!attribute->is_invisible())
      paint_text(*attribute, c, rgb);
  } else if (const auto* text = dynamic_cast<const Text*>(&entity)) {
    paint_text(*text, c, rgb);
  } else if (const auto* mtext = dynamic_cast<const MText*>(&entity)) {
    paint_mtext(*mtext, c, rgb);
  } else if (const auto* reference = dynamic_cast<const BlockReference*>(&entity)) {
    // Linetype travels in the context, while layer, colour and weight go as separate arguments.
    Context with_linetype = c;
    with_linetype.linetype = linetype;
    paint_reference(*reference, with_linetype, layer_name, rgb, weight);
  } else if (const auto* dimension = dynamic_cast<const Dimension*>(&entity)) {
    // A dimension's picture is its anonymous block, drawn where it stands.
    SymbolTable* blocks = db_.block_table();
    const auto* block =
        blocks ? db_.object_as<BlockTableRecord>(blocks->get_at(dimension->block_name())) : nullptr;
    // The block is painted with the current transform unchanged, since it already holds its
    // geometry in place. It counts towards the same depth limit as block references.
    if (block != nullptr && c.depth < kMaxInsertDepthCount) {
      Context inner = c;
      inner.layer = layer_name;
      inner.rgb = rgb;
      inner.line_weight = weight;
      ++inner.depth;
      paint_block_in(*block, inner);
    }
  } else {
    --painted_;  // kinds a plot does not show (rays, construction lines, meshes ...)
  }
  dashes_.clear();
}

void EntityPainter::paint_point(const Point2d& at, const Context& c, const Pen& pen) {
  // $PDMODE: 0 a dot, 1 nothing, 2 a cross, 3 an X, 4 a tick up; +32 a circle round it,
  // +64 a square. $PDSIZE > 0 is the size in drawing units; otherwise kPointSizeMm on the
  // sheet.
  constexpr double kPointSizeMm = 2.5;
  int mode = static_cast<int>(db_.header_integer("$PDMODE", 0));
  double size = db_.header_real("$PDSIZE", 0.0);
  double scale = c.to_sheet.length_scale();
  // From here on sizes are on the sheet: $PDSIZE 3 under a scale of 2 gives a half size of 3. The
  // default size is not scaled, so such points look equally large in all viewports.
  double half = (size > 0 ? size * scale : kPointSizeMm) / 2;
  Point2d p = c.to_sheet.apply(at);
  // Ends are given in units of the half size along the sheet's own axes, so the mark stays upright
  // inside a turned block.
  auto line = [&](Point2d a, Point2d b) {
    canvas_.stroke_polyline({add(p, a, half), add(p, b, half)}, false, pen);
  };
  // The low three bits select the mark and the higher ones add frames: 34 is 2 + 32, a cross in a
  // circle. Values without a case, such as 1, draw no mark but can still get their frame.
  switch (mode & 7) {
    case 0:
      // Two equal points make a dot, the same form that apply_dashes uses for the dots of a
      // linetype.
      canvas_.stroke_polyline({p, p}, false, pen);
      break;
    case 2:
      line({-1, 0}, {1, 0});
      line({0, -1}, {0, 1});
      break;
    case 3:
      line({-1, -1}, {1, 1});
      line({-1, 1}, {1, -1});
      break;
    case 4:
      line({0, 0}, {0, 1});
      break;
    default:
      break;
  }
  if (mode & 32) {
    std::vector<Point2d> circle;
    for (int i = 0; i < 32; ++i)
      circle.push_back(add(p, {std::cos(i * kPi / 16), std::sin(i * kPi / 16)}, half));
    canvas_.stroke_polyline(circle, true, pen);
  }
  if (mode & 64)
    canvas_.stroke_polyline({add(p, {-1, -1}, half), add(p, {1, -1}, half), add(p, {1, 1}, half),
                             add(p, {-1, 1}, half)},
                            true, pen);
}

void EntityPainter::paint_viewport(const Viewport& viewport, const Context& c, const Pen& pen) {
  // Number 1 is the paper space's own view, a status of 0 a viewport switched off.
  if (viewport.number() == 1 || viewport.integer(Viewport::kMarker, 68, 1) == 0)
    return;
  Point2d centre = xy(viewport.center_point());
  double w = viewport.width(), h = viewport.height();
  if (!(w > 0) || !(h > 0))
    return;
  Point2d low{centre.x - w / 2, centre.y - h / 2}, high{centre.x + w / 2, centre.y + h / 2};
  // The frame is drawn even when the contents are switched off or cannot be shown.
  stroke({low, {high.x, low.y}, high, {low.x, high.y}}, true, c, pen);
  double view_height = viewport.view_height();
  const BlockTableRecord* model = db_.model_space();
  // Contents are painted only for viewports standing directly on the sheet. A frozen list in the
  // context means that a viewport's model space is already being painted, so viewports do not open
  // inside one another.
  if (!options_.viewport_contents || !(view_height > 0) || model == nullptr || c.depth > 0 ||
      c.frozen != nullptr)
    return;
  // Model space as the viewport shows it: from the view's target, turned by the view's
  // twist, its view centre at the viewport's centre, view_height filling its height.
  Point3d target = viewport.point(Viewport::kMarker, 17);
  Point2d view = xy(viewport.view_center());
  double twist =
      degrees_to_radians(viewport.real(Viewport::kMarker, 51, 0.0));  // stored in degrees
  // Only the heights set the scale: a viewport 100 high with a view height of 50 has a zoom of 2,
  // and a model point 10 right of the view centre lands 20 right of the viewport's centre on the
  // paper. The width merely decides how much is visible.
  double zoom = h / view_height;
  // The depth stays that of the sheet, so entities in model space are treated as top level: layer
  // "0" means itself, and loose attribute definitions are shown.
  Context inner = c;
  // The steps apply from first to last. The view centre is subtracted after the twist because it
  // is measured in the turned view, while the target is a model point and has to go first.
  inner.to_sheet = Affine2d::translation(-target.x, -target.y)
                       .then(Affine2d::rotation(-twist))
                       .then(Affine2d::translation(-view.x, -view.y))
                       .then(Affine2d::scaling(zoom, zoom))
                       .then(Affine2d::translation(centre.x, centre.y))
                       .then(c.to_sheet);
  std::vector<std::string> frozen;
  for (const dxf::Tag& tag : viewport.tags()) {
    if (tag.code != 331)
      continue;
    // Group 331 refers to a layer frozen in this viewport; a handle that does not resolve to a
    // layer is passed over.
    Result<ObjectId> id = db_.get_object_id(tag.value);
    if (const auto* layer = id.ok() ? db_.object_as<LayerTableRecord>(id.value()) : nullptr)
      frozen.push_back(layer->name());
  }
  // Points to a local vector, which stays alive until paint_block_in below has returned; the
  // context must not be kept beyond that.
  inner.frozen = &frozen;
  // Clipped to the viewport, inside the canvas's own clip.
  std::vector<Point2d> corners = to_sheet({low, high, {low.x, high.y}, {high.x, low.y}}, c);
  // The transform may turn or mirror the sheet, so the mapped `low` need not be the smallest
  // corner. Taking the extremes of all four gives an upright rectangle in any case.
  Point2d clip_low = corners[0], clip_high = corners[0];
  for (const Point2d& p : corners)
    clip_low = {std::min(clip_low.x, p.x), std::min(clip_low.y, p.y)},
    clip_high = {std::max(clip_high.x, p.x), std::max(clip_high.y, p.y)};
  clip_low = {std::max(clip_low.x, options_.clip_min.x), std::max(clip_low.y, options_.clip_min.y)};
  clip_high = {std::min(clip_high.x, options_.clip_max.x),
               std::min(clip_high.y, options_.clip_max.y)};
  // Nothing of the viewport lies inside the sheet's clip, so its contents need no painting.
  if (!(clip_high.x > clip_low.x) || !(clip_high.y > clip_low.y))
    return;
  canvas_.set_clip(clip_low, clip_high);
  paint_block_in(*model, inner);
  // Without this, entities painted after the viewport would be cut to its rectangle.
  canvas_.set_clip(options_.clip_min, options_.clip_max);
}

// Paints the block once for each cell of the insert's grid, then the attributes. The arguments are
// the reference's resolved values, and they become what layer "0" and by-block contents inherit.
void EntityPainter::paint_reference(const BlockReference& reference, const Context& c,
                                    const std::string& layer, std::uint32_t rgb, int line_weight) {
  const auto* block = db_.object_as<BlockTableRecord>(reference.block_table_record());
  if (block != nullptr && c.depth < kMaxInsertDepthCount) {
    Scale3d scale = reference.scale_factors();
    Point3d base = block->origin();
    // Moves the base point to the origin before scaling and turning, so both happen around it.
    // With base (1,0), scale 2, a quarter turn and position (10,10), the point (3,0) goes to
    // (2,0), (4,0), (0,4) and finally (10,14).
    Affine2d local = Affine2d::translation(-base.x, -base.y)
                         .then(Affine2d::scaling(scale.x, scale.y))
                         .then(Affine2d::rotation(reference.rotation()));
    int columns = 1, rows = 1;
    double column_spacing = 0, row_spacing = 0;
    if (const auto* many = dynamic_cast<const MInsertBlock*>(&reference)) {
      // A count of zero or less still paints one copy, and the upper limit bounds the work a
      // damaged or extreme record can ask for.
      columns = std::clamp(many->columns(), 1, 1000);
      rows = std::clamp(many->rows(), 1, 1000);
      column_spacing = many->column_spacing();
      row_spacing = many->row_spacing();
    }
    Point3d at = reference.position();
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        // The grid of a multiple insert turns with it.
        Point2d offset = Affine2d::rotation(reference.rotation())
                             .apply_vector({column * column_spacing, row * row_spacing});
        // The offset is turned but not multiplied by the scale factors: column 2 at spacing 5
        // under a quarter turn moves the copy by (0,10), whatever the block's scale.
        Context inner = c;
        inner.to_sheet =
            local.then(Affine2d::translation(at.x + offset.x, at.y + offset.y)).then(c.to_sheet);
        inner.layer = layer;
        inner.rgb = rgb;
        inner.line_weight = line_weight;
        inner.depth = c.depth + 1;
        paint_block_in(*block, inner);
      }
    }
  }
  // Attributes stand in the reference's own space.
  for (const Attribute* attribute : reference.attributes()) {
    // Goes through paint_entity, so an attribute has its own layer, colour and visibility checked.
    // This also runs when the block was missing or the depth limit was reached.
    if (attribute != nullptr && !attribute->is_erased())
      paint_entity(*attribute, c);
  }
}

// Draws a polyline without width as one stroke and one with width as filled bands, one for each
// segment.
void EntityPainter::paint_polyline(const Polyline& polyline, const Context& c, const Pen& pen) {
  std::vector<Polyline::Vertex> vertices = polyline.vertices();
  if (vertices.empty())
    return;
  bool closed = polyline.is_closed();
  bool vertex_widths = false;
  for (const auto& v : vertices)
    vertex_widths = vertex_widths || v.start_width != 0 || v.end_width != 0;
  // Group 43 holds one width for the whole polyline and counts only if no vertex has a width of
  // its own.
  double constant = vertex_widths ? 0.0 : polyline.real(Polyline::kMarker, 43, 0.0);
  // A closed polyline has one more segment, from the last vertex back to the first. The check for
  // an empty list above keeps size() - 1 from wrapping round.
  size_t segments = closed ? vertices.size() : vertices.size() - 1;

  // The centre line of each segment, as points from its start to its end.
  auto segment_points = [&](size_t i) {
    const Polyline::Vertex& a = vertices[i];
    const Polyline::Vertex& b = vertices[(i + 1) % vertices.size()];
    // With equal ends there is no chord to build an arc on, so the bulge is ignored.
    if (a.bulge == 0 || a.point.is_equal_to(b.point))
      return std::vector<Point2d>{a.point, b.point};
    Point2d centre;
    double radius = 0, start = 0;
    double sweep = bulge_centre(a.point, b.point, a.bulge, &centre, &radius, &start);
    return arc_points(centre, radius, start, sweep, c);
  };

  if (!vertex_widths && constant == 0) {
    std::vector<Point2d> line;
    for (size_t i = 0; i < segments; ++i) {
      // Each part starts where the one before ended, so its first point is dropped: A-B and B-C
      // join as A, B, C. A single line lets the dash pattern run on through the vertices instead
      // of starting afresh at each.
      std::vector<Point2d> part = segment_points(i);
      line.insert(line.end(), part.begin() + (line.empty() ? 0 : 1), part.end());
    }
    if (segments == 0)
      line.push_back(vertices[0].point);
    // The last segment came back to the first vertex, which stroke adds itself for a closed line.
    if (closed && line.size() > 1)
      line.pop_back();
    stroke(line, closed, c, pen);
    return;
  }
  // Wide segments are filled bands, their width running from start to end width.
  for (size_t i = 0; i < segments; ++i) {
    const Polyline::Vertex& v = vertices[i];
    double w0 = vertex_widths ? v.start_width : constant;
    double w1 = vertex_widths ? v.end_width : constant;
    std::vector<Point2d> centre = segment_points(i);
    if (centre.size() < 2 || centre.front().is_equal_to(centre.back()))
      continue;
    std::vector<Point2d> left, right;
    size_t n = centre.size();
    for (size_t k = 0; k < n; ++k) {
      const Point2d& p = centre[k];
      // The direction at a point is taken towards the next one; the last point has none and uses
      // the step that leads to it.
      const Point2d& q = centre[k + 1 < n ? k + 1 : k];
      const Point2d& o = centre[k + 1 < n ? k : k - 1];
      Point2d d{q.x - o.x, q.y - o.y};
      double len = std::hypot(d.x, d.y);
      if (len == 0)
        continue;
      // The width changes evenly with the point's index: from 2 to 4 over five points, the middle
      // one has width 3 and so 1.5 to each side.
      double half = (w0 + (w1 - w0) * static_cast<double>(k) / static_cast<double>(n - 1)) / 2;
      Point2d normal{-d.y / len, d.x / len};
      left.push_back(add(p, normal, half));
      right.push_back(add(p, normal, -half));
    }
    // Down the left side and back up the right one, which makes a single outline that does not
    // cross itself on a straight segment.
    left.insert(left.end(), right.rbegin(), right.rend());
    canvas_.fill_polygon(to_sheet(left, c), pen.rgb);
  }
}

// Finds the baseline start and direction from the justification, then hands the canvas an origin
// and two axes that carry size, stretch and slant.
void EntityPainter::paint_text(const Text& text, const Context& c, std::uint32_t rgb) {
  std::string shown = decode_text_codes(text.text_string());
  double height = text.height();
  if (shown.empty() || !(height > 0))
    return;
  std::string family = text_family(text.text_style());
  double factor = text.width_factor() > 0 ? text.width_factor() : 1.0;
  double rotation = text.rotation();
  Point2d position = xy(text.position());
  Point2d align = xy(text.alignment_point());
  int h = text.horizontal_mode(), v = text.vertical_mode();
  double width = text_width(shown, height, factor, family);

  Point2d base = position;
  // Text 10 wide and 2 high between points 20 apart becomes 4 high when aligned (3), keeping its
  // proportions; fit (5) keeps the height and doubles the width factor. If the points coincide,
  // the text stays at `position` with its own size and rotation.
  if (h == 3 || h == 5) {  // aligned / fit: between the two points
    double span = position.distance_to(align);
    if (span > 0 && width > 0) {
      rotation = std::atan2(align.y - position.y, align.x - position.x);
      if (h == 3)
        height *= span / width;
      else
        factor *= span / width;
      width = span;
    }
  } else if (h != 0 || v != 0) {
    // Shifts from the alignment point to the baseline start, in the text's own directions: right
    // (2) and top (3) for a text 10 wide and 2 high gives dx = -10 and dy = -1.76. Bottom (1)
    // moves the baseline up to make room for descenders.
    double dx = h == 1 || h == 4 ? -width / 2 : h == 2 ? -width : 0.0;
    double dy = h == 4 || v == 2 ? -height / 2
                : v == 3         ? -height * kAscentEm
                : v == 1         ? height * kDescentEm
                                 : 0.0;
    Point2d off = Affine2d::rotation(rotation).apply_vector({dx, dy});
    base = add(align, off);
  }
  Point2d dir{std::cos(rotation), std::sin(rotation)};
  Point2d up{-dir.y, dir.x};
  // Laid out in the text's own plane, then seen from above in the world.
  const Ocs ocs(text.normal());
  // The axes are converted along with the base point. For a normal of (0,0,-1) the direction (1,0)
  // becomes (-1,0) while up stays (0,1), so the text appears mirrored; a tilted plane shortens the
  // axes.
  if (!ocs.is_world()) {
    const double z = text.position().z;
    base = xy(ocs.to_world(Point3d{base.x, base.y, z}));
    const Vector3d along = ocs.to_world(Vector3d{dir.x, dir.y, 0});
    const Vector3d across = ocs.to_world(Vector3d{up.x, up.y, 0});
    dir = {along.x, along.y};
    up = {across.x, across.y};
  }
  double slant = std::tan(text.oblique());
  TextPlacement placement;
  placement.origin = c.to_sheet.apply(base);
  // The axes are mapped without the translation, and any scaling, turning or mirroring of the
  // surrounding block reaches the glyphs through them.
  placement.x_axis = c.to_sheet.apply_vector({dir.x * height * factor, dir.y * height * factor});
  placement.y_axis =
      c.to_sheet.apply_vector({(up.x + dir.x * slant) * height, (up.y + dir.y * slant) * height});
  placement.family = family;
  canvas_.draw_text(shown, placement, rgb);
}

void EntityPainter::paint_mtext(const MText& text, const Context& c, std::uint32_t rgb) {
  double height = text.text_height();
  if (!(height > 0))
    return;
  std::vector<std::string> lines = mtext_lines(text.contents());
  std::string family = text_family(text.text_style());
  // Attachment points are numbered row by row from the top left: 6 gives column 2 and row 1, the
  // right end of the middle row.
  int attachment = std::clamp(text.attachment(), 1, 9);
  int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
  double pitch = height * kMTextLinePitch * text.line_spacing_factor();
  double total = height + pitch * static_cast<double>(lines.size() - 1);
  // Offset of the first baseline from the insertion point. Three lines of height 3 at spacing
  // factor 1 have a pitch of 5 and a total of 13, so it is -3 for top, 3.5 for middle and 10 for
  // bottom, where the last baseline falls exactly on the point.
  double first_baseline = row == 0 ? -height : row == 1 ? total / 2 - height : total - height;
  double rotation = text.rotation();
  Point2d dir{std::cos(rotation), std::sin(rotation)};
  Point2d up{-dir.y, dir.x};
  Point2d location = xy(text.location());
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but keeps its place, as the offset below depends on the index.
    if (lines[i].empty())
      continue;
    // Measured for each line, so centred and right-aligned text lines up row by row and not as one
    // block.
    double width = text_width(lines[i], height, 1.0, family);
    double dx = column == 0 ? 0.0 : column == 1 ? -width / 2 : -width;
    double dy = first_baseline - pitch * static_cast<double>(i);
    TextPlacement placement;
    placement.origin = c.to_sheet.apply(
        {location.x + dir.x * dx + up.x * dy, location.y + dir.y * dx + up.y * dy});
    placement.x_axis = c.to_sheet.apply_vector({dir.x * height, dir.y * height});
    placement.y_axis = c.to_sheet.apply_vector({up.x * height, up.y * height});
    placement.family = family;
    canvas_.draw_text(lines[i], placement, rgb);
  }
}

}  // namespace platform::cad::plot

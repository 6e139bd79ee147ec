/*
 * Turns drawing entities into strokes, filled polygons and text on a canvas, in sheet coordinates.
 * Painting starts with a block; each entity's layer, colour and line weight are resolved against
 * the context handed down, then it is drawn according to its kind. Block references and dimensions
 * go back through the block loop with a deeper context, so nested contents inherit layer, colour
 * and weight from the level above. Geometry stays in its block's coordinates until the context's
 * transform takes it to the sheet, and curves are first cut into chords fine enough for their size
 * there.
 */
#include "platform/cad/plot/entity_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/block_reference.h"
#include "platform/cad/curves.h"
#include "platform/cad/dimensions.h"
#include "platform/cad/other_entities.h"
#include "platform/cad/plot/aci_palette.h"
#include "platform/cad/plot/font_map.h"
#include "platform/cad/plot/text_codes.h"
#include "platform/cad/plot/text_metrics.h"
#include "platform/cad/text_entities.h"

namespace platform::cad::plot {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kDefaultLineWeight = 25;  // $LWDEFAULT when the drawing has none
// Keeps very small arcs and circles recognisably round when the tolerance alone would ask for
// fewer chords.
constexpr int kMinCurveSegmentsCount = 8;
// Where the glyphs of the Noto CJK faces sit in their em: descent and ascent.
constexpr double kDescentEm = 0.12;
// Together with the descent this makes one em: top-aligned text drops by 0.88 of its height,
// bottom-aligned text rises by 0.12.
constexpr double kAscentEm = 0.88;
// Line pitch of multiline text, in text heights, at spacing factor 1.
constexpr double kMTextLinePitch = 5.0 / 3.0;

// Dropping z gives the plan view, seen straight down the z axis.
Point2d xy(const Point3d& p) {
  return {p.x, p.y};
}
Point2d add(const Point2d& p, const Point2d& v, double f = 1.0) {
  return {p.x + v.x * f, p.y + v.y * f};
}

// The circle of a bulged segment from a to b; returns the signed sweep.
double bulge_centre(const Point2d& a, const Point2d& b, double bulge, Point2d* centre,
                    double* radius, double* start) {
  // A bulge is the tangent of a quarter of the sweep, negative for clockwise. Bulge 1 from (0,0)
  // to (2,0) gives half a turn, radius 1 and centre (1,0), and the arc runs below the chord. Bulge
  // 0 would divide by zero in the radius, so callers treat it as a straight segment first.
  double sweep = 4 * std::atan(bulge);
  double chord = a.distance_to(b);
  *radius = chord / (2 * std::sin(std::fabs(sweep) / 2));
  Point2d mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  Point2d dir{(b.x - a.x) / chord, (b.y - a.y) / chord};
  Point2d left{-dir.y, dir.x};
  // The centre lies left of the chord for a counter-clockwise arc of less than half a turn.
  *centre = add(mid, left, *radius * std::cos(sweep / 2) * (sweep > 0 ? 1.0 : -1.0));
  *start = std::atan2(a.y - centre->y, a.x - centre->x);
  return sweep;
}

}  // namespace

// The default line weight is read from the drawing once, here, and then serves the whole painting.
EntityPainter::EntityPainter(const Database& db, Canvas& canvas, const Affine2d& to_sheet,
                             PaintOptions options)
    : db_(db),
      canvas_(canvas),
      to_sheet_(to_sheet),
      options_(options),
      default_line_weight_(static_cast<int>(db.header_integer("$LWDEFAULT", kDefaultLineWeight))) {}

// Sets up the outermost context. Its black and default weight are what a by-block entity gets when
// no reference surrounds it.
void EntityPainter::paint_block(const BlockTableRecord& block) {
  Context context;
  context.to_sheet = to_sheet_;
  context.layer = std::string(1, '0');  // (assigning "0" trips GCC 12's -Wrestrict)
  context.rgb = kBlack;
  context.line_weight = default_line_weight_;
  paint_block_in(block, context);
}

// The recursive step: paint_entity comes back here for references and dimensions. Ids that do not
// resolve to an entity are passed over.
void EntityPainter::paint_block_in(const BlockTableRecord& block, const Context& context) {
  for (ObjectId id : block.live_entities()) {
    if (const auto* entity = db_.object_as<Entity>(id))
      paint_entity(*entity, context);
  }
}

std::vector<Point2d> EntityPainter::to_sheet(const std::vector<Point2d>& points,
                                             const Context& c) const {
  std::vector<Point2d> out;
  out.reserve(points.size());
  for (const Point2d& p : points)
    out.push_back(c.to_sheet.apply(p));
  return out;
}

// Only the points go through the transform. The pen's width is already a sheet measure, so neither
// the plot scale nor a block's scale thickens a line.
void EntityPainter::stroke(const std::vector<Point2d>& points, bool closed, const Context& c,
                           const Pen& pen) {
  canvas_.stroke_polyline(to_sheet(points, c), closed, pen);
}

// Picks the chord count so that no chord strays from its arc by more than the tolerance on the
// sheet. The radius is scaled to the sheet first, so the same circle gets more chords in a larger
// plot.
int EntityPainter::arc_segments(double radius, double sweep, const Context& c) const {
  double r = std::fabs(radius) * c.to_sheet.length_scale();
  // At or below the tolerance the whole arc is smaller than the allowed error, and for still
  // smaller radii the arccosine would leave its domain. Written negated so that a NaN radius ends
  // here too.
  if (!(r > kChordToleranceMm))
    return kMinCurveSegmentsCount;
  // A chord over angle s strays from its arc by r(1 - cos(s/2)); setting that equal to the
  // tolerance and solving for s gives this step.
  double step = 2 * std::acos(1 - kChordToleranceMm / r);
  double n = std::ceil(std::fabs(sweep) / step);
  // Clamped while still a double, because a huge count would overflow the conversion to int.
  return static_cast<int>(std::clamp(n, static_cast<double>(kMinCurveSegmentsCount),
                                     static_cast<double>(kMaxCurveSegmentsCount)));
}

// Returns one point more than there are chords, with both ends included. Callers that close a
// shape or join pieces drop the repeated end themselves. A negative sweep runs clockwise.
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

// Settles visibility, colour and weight before it looks at the kind, since nested blocks inherit
// the settled values and not the raw ones.
void EntityPainter::paint_entity(const Entity& entity, const Context& c) {
  if (!entity.is_visible())
    return;
  std::string layer_name = entity.layer();
  // Inside a block, layer "0" stands for the layer of the reference. That name was itself resolved
  // one level up, so it carries through any depth of nesting.
  if (c.depth > 0 && layer_name == "0")
    layer_name = c.layer;
  const LayerTableRecord* layer = db_.layer(layer_name);
  // An entity whose layer is not in the table is still drawn, with black and the default weight
  // standing in for the layer's values.
  if (layer != nullptr && (layer->is_off() || layer->is_frozen() || !layer->is_plottable()))
    return;

  // Colour: by block takes the reference's, by layer the layer's; white plots black.
  std::uint32_t rgb = kBlack;
  Color color = entity.color();
  // The inherited colour has already been through the white and monochrome rules below at its own
  // level.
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
  if (rgb == kWhite || options_.monochrome)
    rgb = kBlack;

  int weight = entity.line_weight();
  if (weight == kLineWeightByLayer)
    weight = layer != nullptr ? layer->line_weight() : kLineWeightDefault;
  else if (weight == kLineWeightByBlock)
    weight = c.line_weight;
  // Checked after the lookups because the layer or the context can itself hand back a negative
  // code such as "default".
  if (weight < 0)
    weight = default_line_weight_;
  // Weights count hundredths of a millimetre: 25 at factor 1 gives a pen of 0.25.
  Pen pen{rgb, options_.plot_lineweights ? weight / 100.0 * options_.lineweight_factor : 0.0};

  // Counted before the kind is known; the last branch takes it back for kinds that are not drawn.
  // Entities inside blocks count as well as the reference that shows them.
  ++painted_;
  if (const auto* line = dynamic_cast<const Line*>(&entity)) {
    stroke({xy(line->start_point()), xy(line->end_point())}, false, c, pen);
  } else if (const auto* arc = dynamic_cast<const Arc*>(&entity)) {
    double sweep = arc->end_angle() - arc->start_angle();
    // Brings an arc that crosses zero to a positive sweep: 350 to 10 degrees is -340, then 20.
    // Equal angles become a full turn.
    while (sweep <= 0)
      sweep += 2 * kPi;
    stroke(arc_points(xy(arc->center()), arc->radius(), arc->start_angle(), sweep, c), false, c,
           pen);
  } else if (const auto* circle = dynamic_cast<const Circle*>(&entity)) {
    std::vector<Point2d> points = arc_points(xy(circle->center()), circle->radius(), 0, 2 * kPi, c);
    // The last point, at a full turn, repeats the first, and the closed stroke returns there by
    // itself.
    points.pop_back();
    stroke(points, true, c, pen);
  } else if (const auto* ellipse = dynamic_cast<const Ellipse*>(&entity)) {
    Vector3d major = ellipse->major_axis(), minor = ellipse->minor_axis();
    double start = ellipse->start_param(), sweep = ellipse->end_param() - start;
    while (sweep <= 0)
      sweep += 2 * kPi;
    // An ellipse is a circle of the major radius squashed along its minor axis, so a count that
    // suits that circle keeps the tolerance here too.
    int n = arc_segments(major.length(), sweep, c);
    std::vector<Point2d> points;
    Point2d centre = xy(ellipse->center());
    for (int i = 0; i <= n; ++i) {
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
    canvas_.fill_polygon(to_sheet({xy(k[0]), xy(k[1]), xy(k[3]), xy(k[2])}, c), rgb);
  } else if (const auto* face = dynamic_cast<const Face*>(&entity)) {
    auto k = face->corners();
    stroke({xy(k[0]), xy(k[1]), xy(k[2]), xy(k[3])}, true, c, pen);
  } else if (const auto* hatch = dynamic_cast<const Hatch*>(&entity)) {
    paint_hatch(*hatch, c, rgb);
  } else if (const auto* definition = dynamic_cast<const AttributeDefinition*>(&entity)) {
    // Attribute definitions and attributes are tested before Text because both are also Text; in
    // the other order their invisible flag would be ignored. Inside a block a definition is just a
    // template, and paint_reference draws the attributes that fill it.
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
    paint_reference(*reference, c, layer_name, rgb, weight);
  } else if (const auto* dimension = dynamic_cast<const Dimension*>(&entity)) {
    // A dimension's picture is its anonymous block, drawn where it stands.
    SymbolTable* blocks = db_.block_table();
    const auto* block =
        blocks ? db_.object_as<BlockTableRecord>(blocks->get_at(dimension->block_name())) : nullptr;
    // The depth limit ends blocks that contain themselves, directly or through others. The
    // transform is copied unchanged, since the block already holds sheet-ready positions in the
    // dimension's own space.
    if (block != nullptr && c.depth < kMaxInsertDepthCount) {
      Context inner = c;
      inner.layer = layer_name;
      inner.rgb = rgb;
      inner.line_weight = weight;
      ++inner.depth;
      paint_block_in(*block, inner);
    }
  } else {
    --painted_;  // kinds a plot does not show (points, viewports, rays ...)
  }
}

// Draws the referenced block once per grid cell, then the reference's attributes. The layer,
// colour and weight come in already resolved, ready to be inherited by the block's contents.
void EntityPainter::paint_reference(const BlockReference& reference, const Context& c,
                                    const std::string& layer, std::uint32_t rgb, int line_weight) {
  const auto* block = db_.object_as<BlockTableRecord>(reference.block_table_record());
  if (block != nullptr && c.depth < kMaxInsertDepthCount) {
    Scale3d scale = reference.scale_factors();
    Point3d base = block->origin();
    // The order matters: base point to the origin, then scale, then turn, and the insertion point
    // last. With base (1,0), scale 2, a quarter turn and position (10,0), the point (3,0) goes to
    // (2,0), (4,0), (0,4) and ends at (10,4).
    Affine2d local = Affine2d::translation(-base.x, -base.y)
                         .then(Affine2d::scaling(scale.x, scale.y))
                         .then(Affine2d::rotation(reference.rotation()));
    int columns = 1, rows = 1;
    double column_spacing = 0, row_spacing = 0;
    if (const auto* many = dynamic_cast<const MInsertBlock*>(&reference)) {
      // A count of zero or less still draws one copy, and the upper bound keeps a damaged count
      // from running almost without end.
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
        Context inner = c;
        // The parent's transform comes last, so the placement is made in the parent's coordinates
        // and nesting composes from the inside out.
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
    // Painted with the caller's context, not the block's: their positions are already placed, and
    // the block's transform would move them twice. They are drawn even when the block is missing
    // or the depth limit is reached.
    if (attribute != nullptr && !attribute->is_erased())
      paint_entity(*attribute, c);
  }
}

// Draws a polyline without width as one stroke, and one with width as a filled band per segment.
// Both take their centre lines from the same segment points.
void EntityPainter::paint_polyline(const Polyline& polyline, const Context& c, const Pen& pen) {
  std::vector<Polyline::Vertex> vertices = polyline.vertices();
  if (vertices.empty())
    return;
  bool closed = polyline.is_closed();
  bool vertex_widths = false;
  for (const auto& v : vertices)
    vertex_widths = vertex_widths || v.start_width != 0 || v.end_width != 0;
  // A single non-zero vertex width puts the constant width (group 43) out of use for the whole
  // polyline.
  double constant = vertex_widths ? 0.0 : polyline.real(Polyline::kMarker, 43, 0.0);
  // The early return on an empty list keeps this subtraction from wrapping round.
  size_t segments = closed ? vertices.size() : vertices.size() - 1;

  // The centre line of each segment, as points from its start to its end.
  auto segment_points = [&](size_t i) {
    const Polyline::Vertex& a = vertices[i];
    const Polyline::Vertex& b = vertices[(i + 1) % vertices.size()];
    // Coincident ends have no chord direction to build an arc on, so they are treated as straight
    // whatever the bulge.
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
      std::vector<Point2d> part = segment_points(i);
      // Each part begins where the last one ended, so its first point is skipped. A closed square
      // collects 2 + 1 + 1 + 1 = 5 points, and the pop below leaves its 4 corners.
      line.insert(line.end(), part.begin() + (line.empty() ? 0 : 1), part.end());
    }
    if (segments == 0)
      line.push_back(vertices[0].point);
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
    // A segment without length has no direction to set its width off from.
    if (centre.size() < 2 || centre.front().is_equal_to(centre.back()))
      continue;
    std::vector<Point2d> left, right;
    size_t n = centre.size();
    for (size_t k = 0; k < n; ++k) {
      const Point2d& p = centre[k];
      // The direction at a point is that of the chord ahead of it; the last point has none ahead
      // and takes the chord behind.
      const Point2d& q = centre[k + 1 < n ? k + 1 : k];
      const Point2d& o = centre[k + 1 < n ? k : k - 1];
      Point2d d{q.x - o.x, q.y - o.y};
      double len = std::hypot(d.x, d.y);
      if (len == 0)
        continue;
      // The width changes evenly from point to point: from 2 to 4 over nine points, the middle one
      // (k = 4) is 3 wide, 1.5 to each side.
      double half = (w0 + (w1 - w0) * static_cast<double>(k) / static_cast<double>(n - 1)) / 2;
      Point2d normal{-d.y / len, d.x / len};
      left.push_back(add(p, normal, half));
      right.push_back(add(p, normal, -half));
    }
    // The right side is added backwards so that the outline runs round the band instead of
    // crossing itself.
    left.insert(left.end(), right.rbegin(), right.rend());
    canvas_.fill_polygon(to_sheet(left, c), pen.rgb);
  }
}

// Works out a base point, turn, height and width factor from the justification, then passes the
// canvas an origin and two axes that carry size, slant and any block transform.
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
  // The factor is span over natural width: text 20 wide between points 30 apart gets 1.5. Aligned
  // text grows in height and so keeps its proportions, while fitted text keeps its height and is
  // stretched. If the points coincide, the text keeps its own turn and size.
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
    // Any other justification hangs the text on its alignment point. Centred top text 40 wide and
    // 10 high moves by (-20, -8.8); the offset is then turned with the text.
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
  double slant = std::tan(text.oblique());
  TextPlacement placement;
  placement.origin = c.to_sheet.apply(base);
  // The axes are transformed as vectors, without the translation, so a mirrored or stretched block
  // mirrors or stretches its text as well.
  placement.x_axis = c.to_sheet.apply_vector({dir.x * height * factor, dir.y * height * factor});
  placement.y_axis =
      c.to_sheet.apply_vector({(up.x + dir.x * slant) * height, (up.y + dir.y * slant) * height});
  placement.family = family;
  canvas_.draw_text(shown, placement, rgb);
}

// Places each line by itself, from the attachment point, the line's own width and its distance
// below the first baseline.
void EntityPainter::paint_mtext(const MText& text, const Context& c, std::uint32_t rgb) {
  double height = text.text_height();
  if (!(height > 0))
    return;
  std::vector<std::string> lines = mtext_lines(text.contents());
  std::string family = text_family(text.text_style());
  int attachment = std::clamp(text.attachment(), 1, 9);
  // Attachments 1 to 9 run left to right, top to bottom: 5 gives column 1 and row 1, the middle
  // centre.
  int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
  double pitch = height * kMTextLinePitch * text.line_spacing_factor();
  double total = height + pitch * static_cast<double>(lines.size() - 1);
  // For height 3 at spacing factor 1 the pitch is 5, and three lines are 13 high in total. The
  // first baseline is then at -3 for top, 3.5 for middle and 10 for bottom, where the last line's
  // baseline falls on the attachment point.
  double first_baseline = row == 0 ? -height : row == 1 ? total / 2 - height : total - height;
  double rotation = text.rotation();
  Point2d dir{std::cos(rotation), std::sin(rotation)};
  Point2d up{-dir.y, dir.x};
  Point2d location = xy(text.location());
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but keeps its place, because the offset below counts by index.
    if (lines[i].empty())
      continue;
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

// Reads the boundary loops in one forward pass over the tags, turns each into points and fills
// them together as a single polygon.
void EntityPainter::paint_hatch(const Hatch& hatch, const Context& c, std::uint32_t rgb) {
  if (!hatch.is_solid_fill())
    return;  // pattern hatches are not drawn by this engine
  // The boundary loops, read tag by tag from the hatch's subclass.
  const std::vector<dxf::Tag>& tags = hatch.tags();
  std::vector<DbObject::Span> spans = hatch.subclass_spans(Hatch::kMarker);
  if (spans.empty())
    return;
  // The cursor is shared by the helpers below and never moves back, so groups must be asked for in
  // the order in which they are stored.
  size_t i = spans[0].begin, end = spans[0].end;
  auto real_at = [&](size_t k) { return dxf::parse_real(tags[k].value).value_or(0.0); };
  auto int_at = [&](size_t k) {
    return static_cast<long>(dxf::parse_real(tags[k].value).value_or(0.0));
  };
  // Moves to the next tag with this code, passing over others, and leaves the cursor on it unread.
  // It returns false when the hatch's tags run out.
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
  std::vector<Point2d> outline;  // every loop, joined: even-odd filling makes holes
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
      next_value(73, 0);
      seek(93);
      long count = int_at(i++);
      std::vector<std::pair<Point2d, double>> vertices;
      // The count is tested before the seek. The other way round, the seek after the last vertex
      // would run on into a later loop's points.
      for (long k = 0; k < count && seek(10); ++k) {
        Point2d p{real_at(i), 0};
        ++i;
        p.y = next_value(20, 0);
        double bulge = bulges ? next_value(42, 0) : 0;
        vertices.push_back({p, bulge});
      }
      for (size_t k = 0; k < vertices.size(); ++k) {
        const auto& [a, bulge] = vertices[k];
        // The index wraps because the last vertex's bulge belongs to the segment back to the
        // first.
        const Point2d& b = vertices[(k + 1) % vertices.size()].first;
        if (bulge == 0) {
          points.push_back(a);
          continue;
        }
        Point2d centre;
        double radius = 0, start = 0;
        double sweep = bulge_centre(a, b, bulge, &centre, &radius, &start);
        std::vector<Point2d> arc = arc_points(centre, radius, start, sweep, c);
        // The end point is left out, as the next segment adds it as its own start.
        points.insert(points.end(), arc.begin(), arc.end() - 1);
      }
    } else {
      seek(93);
      long edges = int_at(i++);
      for (long k = 0; k < edges && seek(72); ++k) {
        long kind = int_at(i++);
        if (kind == 1) {  // line
          // Braces make the two reads run left to right, which the shared cursor depends on;
          // arguments in parentheses would have no fixed order.
          Point2d a{next_value(10, 0), next_value(20, 0)};
          points.push_back(a);
          // The end point is read but not kept, since the next edge starts there.
          next_value(11, 0);
          next_value(21, 0);
        } else if (kind == 2) {  // circular arc
          Point2d centre{next_value(10, 0), next_value(20, 0)};
          double radius = next_value(40, 0);
          double start = degrees_to_radians(next_value(50, 0));
          double stop = degrees_to_radians(next_value(51, 360));
          bool ccw = next_value(73, 1) != 0;
          double sweep = stop - start;
          while (sweep <= 0)
            sweep += 2 * kPi;
          // A clockwise arc negates both start and sweep: stored as 0 to 180 degrees, it runs from
          // 0 through -90 to -180, the lower half of the circle.
          std::vector<Point2d> arc =
              ccw ? arc_points(centre, radius, start, sweep, c)
                  : arc_points(centre, radius, -start, -sweep, c);  // stored mirrored
          points.insert(points.end(), arc.begin(), arc.end() - 1);
        } else if (kind == 3) {  // elliptic arc
          Point2d centre{next_value(10, 0), next_value(20, 0)};
          Point2d major{next_value(11, 0), next_value(21, 0)};
          double ratio = next_value(40, 1);
          double start = degrees_to_radians(next_value(50, 0));
          double stop = degrees_to_radians(next_value(51, 360));
          bool ccw = next_value(73, 1) != 0;
          double sweep = stop - start;
          while (sweep <= 0)
            sweep += 2 * kPi;
          if (!ccw) {
            start = -start;
            sweep = -sweep;
          }
          // The minor axis is the major one turned a quarter left and shortened: (20,0) with ratio
          // 0.5 gives (0,10).
          Point2d minor{-major.y * ratio, major.x * ratio};
          int n = arc_segments(std::hypot(major.x, major.y), sweep, c);
          // Stops one step short of the end, for the same reason as the arcs above.
          for (int s = 0; s < n; ++s) {
            double t = start + sweep * s / n;
            points.push_back({centre.x + major.x * std::cos(t) + minor.x * std::sin(t),
                              centre.y + major.y * std::cos(t) + minor.y * std::sin(t)});
          }
        }
        // Spline edges are left out.
      }
    }
    // Fewer than three points enclose no area, so such a loop is dropped.
    if (points.size() >= 3) {
      // Loops joined through a return to the first loop's start, so even-odd keeps holes.
      if (!outline.empty())
        outline.push_back(outline.front());
      outline.insert(outline.end(), points.begin(), points.end());
      // Later loops also return to their own start. Outer A B C D with hole e f g becomes A B C D
      // A e f g e; closing the polygon from e to A retraces the link from A to e, so the link
      // encloses nothing.
      if (outline.size() != points.size())
        outline.push_back(points.front());
    }
  }
  if (outline.size() >= 3)
    canvas_.fill_polygon(to_sheet(outline, c), rgb);
}

}  // namespace platform::cad::plot

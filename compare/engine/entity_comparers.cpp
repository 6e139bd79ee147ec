/*
 * Decides whether two drawing entities, or two text styles, count as equal, answering 1 or 0. A
 * caller picks a function by kind code through GetEntityComparer and hands it one entity from each
 * drawing plus the settings. The typical comparer casts both entities with AsKind, wraps the
 * settings in Compared and chains property tests with short-circuit operators, so the first
 * difference ends the work. Coordinates and measures go through tolerance tests, while flags,
 * counts and text contents must match exactly. Lists are matched index by index, so their lengths
 * are compared before their elements are relied on. No state is kept between calls.
 */
#include "compare/engine/entity_comparers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compare/engine/data_comparers.h"
#include "compare/engine/entity_kinds.h"
#include "compare/engine/other_kind_comparers.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/entities/unmodelled_entity.h"
#include "platform/text/case.h"

namespace cad = platform::cad;

namespace {

// Both entities as T, or nulls when either is missing or of another kind.
template <class T>
bool AsKind(const cad::Entity* entity1, const cad::Entity* entity2, const T*& a, const T*& b) {
  // A dynamic_cast of a null pointer gives null, so a missing entity and one of another kind end
  // the same way. Objects of a class derived from T pass as well. Both outputs are assigned even
  // on failure, when either may be null, so a caller must not use them unless the answer is true.
  a = dynamic_cast<const T*>(entity1);
  b = dynamic_cast<const T*>(entity2);
  return a != nullptr && b != nullptr;
}

// One property read from both entities and compared in one form.
struct Compared {
  // Held by reference, so a Compared must not outlive the settings it was built from; here it is a
  // local or a temporary within one comparison.
  const CompareSettings& s;
  bool Point(const cad::Point3d& p1, const cad::Point3d& p2) const {
    // PointsEqual3d does not answer a bool, so its result is tested against zero to fit the &&
    // chains of the comparers.
    return s.PointsEqual3d(p1, p2) != 0;
  }
  bool Scalar(double v1, double v2) const { return s.ScalarsEqual(v1, v2); }
  bool Vector(const cad::Vector3d& v1, const cad::Vector3d& v2) const {
    // Called through the class and not through s, so the tolerances of this particular settings
    // object play no part in comparing vectors.
    return CompareSettings::VectorsEqual(v1, v2);
  }
  bool Points(const std::vector<cad::Point3d>& p1, const std::vector<cad::Point3d>& p2) const {
    // Walks only the length both lists share: three points against five compares three pairs and
    // can still answer true. The callers therefore compare the counts first. Two empty lists are
    // equal.
    for (size_t i = 0; i < p1.size() && i < p2.size(); ++i) {
      if (!Point(p1[i], p2[i]))
        return false;
    }
    return true;
  }
};

// Compares with the global tolerance and not with the settings, unlike the scalars around its
// call. The scales are taken by value because DropSameBits receives them as modifiable objects;
// whatever it does to them stays in this call and never reaches the entities.
bool ScalesEqual(cad::Scale3d a, cad::Scale3d b) {
  DropSameBits(a, b);
  return a.is_equal_to(b, cad::kGlobalTolerance);
}

// The vertices and the bulge that make segment `i` (the last one closes the polyline).
bool SameSegmentBits(const std::vector<cad::Polyline::Vertex>& v1,
                     const std::vector<cad::Polyline::Vertex>& v2, size_t i) {
  // The modulo wraps the last segment back to the first vertex: with 4 vertices, segment 2 ends at
  // vertex 3 and segment 3 ends at (3 + 1) % 4 = 0. Both lists must have the same length and `i`
  // must lie below it, which also rules out a modulo by zero. ComparePolylineProps establishes
  // this before its loop.
  const size_t next = (i + 1) % v1.size();
  // The bulge of the segment's own start vertex shapes it, so the bulge of the next vertex is left
  // out.
  return SameBits(v1[i].point, v2[i].point) && SameBits(v1[next].point, v2[next].point) &&
         SameBits(v1[i].bulge, v2[i].bulge);
}

// A block's name read from a reference: anonymous blocks (dynamic blocks' and tables'
// "*U7", "*T1") are numbered anew by each save, so they are all alike.
bool SameBlockNames(const cad::BlockReference& a, const cad::BlockReference& b) {
  const std::string name1 = a.block_name();
  const std::string name2 = b.block_name();
  // Both names must start with the asterisk: "*U7" and "*T1" are alike, whereas "*U7" against
  // "Door" falls through to the name comparison and differs.
  if (name1.starts_with('*') && name2.starts_with('*'))
    return true;
  // Block names are matched without regard to case, so "Door" and "DOOR" name the same block.
  return platform::text::equals_ignore_case(name1, name2);
}

// The attributes as (tag, value), in the order of their tags.
std::vector<std::pair<std::string, std::string>> AttributeValues(const cad::BlockReference& r) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const cad::Attribute* attribute : r.attributes())
    values.emplace_back(attribute->tag(), attribute->text_string());
  // Sorting makes the result independent of the order in which a reference holds its attributes:
  // (B, 2), (A, 1) and (A, 1), (B, 2) both become (A, 1), (B, 2). Pairs sort by tag and then by
  // value, so repeated tags also land in a fixed order.
  std::sort(values.begin(), values.end());
  return values;
}

// A multiple insert's grid; a plain reference is one row and column.
struct Grid {
  // These defaults stand for a reference that is not a multiple insert. A multiple insert of one
  // row and one column with zero spacings gives the same values, so the grid does not tell the two
  // apart.
  int rows = 1;
  int columns = 1;
  double row_spacing = 0.0;
  double column_spacing = 0.0;
};

Grid GridOf(const cad::BlockReference& r) {
  // The cast looks at the object's real class, so a multiple insert is recognised although the
  // caller holds it as a plain block reference.
  const auto* multiple = dynamic_cast<const cad::MInsertBlock*>(&r);
  if (multiple == nullptr)
    return {};
  return {multiple->rows(), multiple->columns(), multiple->row_spacing(),
          multiple->column_spacing()};
}

}  // namespace

bool TextStylesPaired(const cad::Entity& entity1, const cad::Entity& entity2,
                      const CompareSettings& settings) {
  // With the option off the answer is true before either entity is looked at, so the styles cannot
  // make two texts differ.
  if (!settings.m_bTextStyle)
    return true;
  // The optional keeps two cases apart: no value means the entity is not a text, while a null id
  // means a text whose style names no record. A single-line text and a multiline text are read
  // alike, so one can be paired with the other here.
  auto style_of = [](const cad::Entity& entity) -> std::optional<cad::ObjectId> {
    if (const auto* text = dynamic_cast<const cad::Text*>(&entity))
      return text->text_style();
    if (const auto* mtext = dynamic_cast<const cad::MText*>(&entity))
      return mtext->text_style();
    return std::nullopt;
  };
  const std::optional<cad::ObjectId> style1 = style_of(entity1);
  const std::optional<cad::ObjectId> style2 = style_of(entity2);
  // Reached with at least one entity that is not a text: two such entities have no styles to
  // disagree on and pass, while a text against something else fails.
  if (!style1 || !style2)
    return !style1 && !style2;
  // A style name that names no record in either drawing leaves nothing to pair.
  if (style1->is_null() || style2->is_null())
    return style1->is_null() && style2->is_null();
  // The lookup runs one way, from the style of entity 1 to its partner in drawing 2, so swapping
  // the entities would search with the wrong key. A style without an entry in the map counts as
  // not paired, and the test against end() must come before the entry is read.
  const auto paired = settings.m_stylePairs.find(*style1);
  return paired != settings.m_stylePairs.end() && paired->second == *style2;
}

int CompareLineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                     const CompareSettings& settings) {
  const cad::Line *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // Start is matched with start and end with end. A line from (0,0) to (10,0) thus differs from
  // one drawn from (10,0) to (0,0), unless the point tolerance spans that distance.
  return c.Point(a->start_point(), b->start_point()) && c.Point(a->end_point(), b->end_point()) &&
         c.Scalar(a->thickness(), b->thickness());
}

int CompareBlockReferenceProps(const cad::Entity* entity1, const cad::Entity* entity2,
                               const CompareSettings& settings) {
  const cad::BlockReference *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // These tests need no lists, so they come before the attributes, whose values have to be
  // collected and sorted for both references.
  if (!c.Scalar(a->rotation(), b->rotation()) ||
      !ScalesEqual(a->scale_factors(), b->scale_factors()) ||
      !c.Point(a->position(), b->position()) || !SameBlockNames(*a, *b)) {
    return 0;
  }
  // The referenced block's definition itself is not compared.
  const Grid grid1 = GridOf(*a);
  const Grid grid2 = GridOf(*b);
  // Rows and columns must match exactly, the spacings within the scalar tolerance. The attribute
  // lists are then compared as whole vectors: a different number of attributes, or a tag or value
  // that differs only in case, makes the references different.
  return grid1.rows == grid2.rows && grid1.columns == grid2.columns &&
         c.Scalar(grid1.row_spacing, grid2.row_spacing) &&
         c.Scalar(grid1.column_spacing, grid2.column_spacing) &&
         AttributeValues(*a) == AttributeValues(*b);
}

int CompareHatchProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::Hatch *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The pattern name is compared with its case, unlike a block's name. The loop counts are known
  // to be equal by the time HatchBoundariesEqual runs, and the loops come last, after the simpler
  // properties have agreed.
  return a->pattern_name() == b->pattern_name() && a->hatch_style() == b->hatch_style() &&
         c.Scalar(a->pattern_angle(), b->pattern_angle()) &&
         c.Scalar(a->pattern_scale(), b->pattern_scale()) &&
         c.Scalar(a->pattern_space(), b->pattern_space()) &&
         a->pattern_type() == b->pattern_type() && a->num_loops() == b->num_loops() &&
         HatchBoundariesEqual(*a, *b, settings);
}

int CompareMlineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::Mline *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The vertex counts must be tested before Points, which would otherwise accept a multiline whose
  // vertices are merely the beginning of the other's.
  return a->num_vertices() == b->num_vertices() && c.Points(a->vertices(), b->vertices()) &&
         c.Scalar(a->scale(), b->scale()) && a->justification() == b->justification();
}

int CompareTextProps(const cad::Entity* entity1, const cad::Entity* entity2,
                     const CompareSettings& settings) {
  const cad::Text *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The text string must match character for character, case and spaces included. Both entities
  // are known to be single-line texts here, so TextStylesPaired comes down to the option and the
  // pairing of the two styles.
  return c.Point(a->position(), b->position()) && c.Scalar(a->height(), b->height()) &&
         a->horizontal_mode() == b->horizontal_mode() && a->vertical_mode() == b->vertical_mode() &&
         c.Scalar(a->oblique(), b->oblique()) && c.Scalar(a->rotation(), b->rotation()) &&
         a->text_string() == b->text_string() && c.Scalar(a->width_factor(), b->width_factor()) &&
         TextStylesPaired(*a, *b, settings);
}

int CompareMTextProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::MText *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The contents are compared as the exact string the entity returns. The actual width and height
  // are tested too, so two texts with equal contents still differ when their measured extents do.
  return c.Scalar(a->text_height(), b->text_height()) && c.Scalar(a->rotation(), b->rotation()) &&
         a->contents() == b->contents() && c.Scalar(a->actual_width(), b->actual_width()) &&
         c.Scalar(a->actual_height(), b->actual_height()) &&
         c.Point(a->location(), b->location()) &&
         c.Scalar(a->line_spacing_factor(), b->line_spacing_factor()) &&
         a->line_spacing_style() == b->line_spacing_style() && TextStylesPaired(*a, *b, settings);
}

int ComparePointProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::PointEntity *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Scalar(a->thickness(), b->thickness()) && c.Point(a->position(), b->position());
}

int CompareGripPointsProps(const cad::Entity* entity1, const cad::Entity* entity2,
                           const CompareSettings& settings) {
  // This comparer has no single class to cast to, so it does the null check that AsKind does for
  // the others. The checks further down dereference both entities.
  if (entity1 == nullptr || entity2 == nullptr)
    return 0;
  // A kind this host does not model has no grips: its own tags carry its geometry.
  const auto* unmodelled1 = dynamic_cast<const cad::UnmodelledEntity*>(entity1);
  const auto* unmodelled2 = dynamic_cast<const cad::UnmodelledEntity*>(entity2);
  if (unmodelled1 != nullptr || unmodelled2 != nullptr) {
    // An entity the host models never equals one it does not: with just one of the two pointers
    // set, the answer is 0 and no tags are read.
    return unmodelled1 != nullptr && unmodelled2 != nullptr &&
           OwnTagsEqual(*unmodelled1, *unmodelled2, settings);
  }
  // Grip points are paired by index, so the same points listed in another order count as a
  // difference.
  std::vector<cad::Point3d> grips1 = entity1->grip_points();
  std::vector<cad::Point3d> grips2 = entity2->grip_points();
  // What the host keeps only as data (ACIS bodies, meshes' faces, proxies) is compared as
  // data; the grips, with the offset, carry all other geometry but what a kind adds
  // (OtherKindPropsEqual).
  return grips1.size() == grips2.size() && Compared{settings}.Points(grips1, grips2) &&
         entity1->has_same_data(*entity2) && OtherKindPropsEqual(*entity1, *entity2, settings);
}

int ComparePolylineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                         const CompareSettings& settings) {
  const cad::Polyline *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  if (!c.Scalar(a->thickness(), b->thickness()))
    return 0;
  // The constant width exists only while every segment has the same width. It is compared
  // when both have one; otherwise the per-vertex widths below decide.
  std::optional<double> width1 = a->get_constant_width();
  std::optional<double> width2 = b->get_constant_width();
  // Widths of 2 against 3 end the comparison here when the scalar test tells them apart. A width
  // of 2 against a polyline without a constant width goes on to the vertices.
  if (width1 && width2 && !c.Scalar(*width1, *width2))
    return 0;
  // The flags are read from polyline 1 only. The check that follows makes them hold for polyline 2
  // as well, so the loop can use one copy for both.
  const bool onlyLines = a->is_only_lines();
  const bool hasWidth = a->has_width();
  const bool hasBulges = a->has_bulges();
  const std::vector<cad::Polyline::Vertex>& v1 = a->vertices();
  const std::vector<cad::Polyline::Vertex>& v2 = b->vertices();
  // Equal vertex counts are what allow the loop to index both lists with one counter, and what
  // SameSegmentBits relies on for its wrap to the first vertex.
  if (a->is_closed() != b->is_closed() || onlyLines != b->is_only_lines() ||
      hasWidth != b->has_width() || hasBulges != b->has_bulges() || v1.size() != v2.size()) {
    return 0;
  }
  for (unsigned i = 0; i < v1.size(); ++i) {
    // Vertices are compared as two-dimensional points, by the settings' own test for such points.
    if (!settings.PointsEqual2d(v1[i].point, v2[i].point))
      return 0;
    // Widths, and the bulges after them, are read only where the flags say the polylines have
    // them; for polylines without any, these values cannot cause a difference.
    if (hasWidth && (!c.Scalar(v1[i].start_width, v2[i].start_width) ||
                     !c.Scalar(v1[i].end_width, v2[i].end_width))) {
      return 0;
    }
    if (hasBulges && !c.Scalar(v1[i].bulge, v2[i].bulge))
      return 0;
    if (!onlyLines) {
      // Segment types matter only if a polyline holds something other than lines; otherwise the
      // types and the arcs are skipped.
      cad::Polyline::SegType type = a->seg_type(i);
      if (type != b->seg_type(i))
        return 0;
      // An arc made of the same bits is the same arc, even one too flat to be made.
      if (type == cad::Polyline::SegType::kArc && !SameSegmentBits(v1, v2, i)) {
        // Vertices and bulges have already agreed within the settings' tolerances, but the arcs
        // they form are tested again with the global tolerance. A small accepted difference in a
        // bulge can therefore still make the polylines differ. An arc that cannot be made on
        // either side counts as different, which is why segments with identical bits are let
        // through beforehand.
        std::optional<cad::CircArc2d> arc1 = a->get_arc_seg_at(i);
        std::optional<cad::CircArc2d> arc2 = b->get_arc_seg_at(i);
        if (!arc1 || !arc2 || !arc1->is_equal_to(*arc2, cad::kGlobalTolerance))
          return 0;
      }
    }
  }
  return 1;
}

int CompareArcProps(const cad::Entity* entity1, const cad::Entity* entity2,
                    const CompareSettings& settings) {
  const cad::Arc *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The angles go to the scalar test as the arcs return them; nothing here brings them into a
  // common range first.
  return c.Point(a->center(), b->center()) && c.Scalar(a->radius(), b->radius()) &&
         c.Scalar(a->start_angle(), b->start_angle()) && c.Scalar(a->end_angle(), b->end_angle()) &&
         c.Scalar(a->thickness(), b->thickness());
}

int CompareCircleProps(const cad::Entity* entity1, const cad::Entity* entity2,
                       const CompareSettings& settings) {
  const cad::Circle *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->center(), b->center()) && c.Scalar(a->radius(), b->radius()) &&
         c.Scalar(a->thickness(), b->thickness());
}

int CompareEllipseProps(const cad::Entity* entity1, const cad::Entity* entity2,
                        const CompareSettings& settings) {
  const cad::Ellipse *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The axes are compared as vectors, so the settings' scalar tolerance reaches the ratio and the
  // angles but not the axes.
  return c.Point(a->center(), b->center()) && c.Scalar(a->radius_ratio(), b->radius_ratio()) &&
         c.Scalar(a->start_angle(), b->start_angle()) && c.Scalar(a->end_angle(), b->end_angle()) &&
         c.Vector(a->major_axis(), b->major_axis()) && c.Vector(a->minor_axis(), b->minor_axis());
}

int CompareLeaderProps(const cad::Entity* entity1, const cad::Entity* entity2,
                       const CompareSettings& settings) {
  const cad::Leader *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  // Vertices are paired in their order along the leader, so one with the same points in reverse
  // order is different.
  std::vector<cad::Point3d> v1 = a->vertices();
  std::vector<cad::Point3d> v2 = b->vertices();
  return v1.size() == v2.size() && Compared{settings}.Points(v1, v2) &&
         a->has_arrow_head() == b->has_arrow_head() && a->has_hook_line() == b->has_hook_line() &&
         a->is_splined() == b->is_splined();
}

int CompareSplineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                       const CompareSettings& settings) {
  const cad::Spline *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // One count serves both splines once it is known to be equal. With a count of 0 the loop is
  // skipped and the decision falls to the fit tolerance and the control frames.
  int count = a->num_fit_points();
  if (count != b->num_fit_points())
    return 0;
  for (int i = 0; i < count; ++i) {
    // A fit point that cannot be read is replaced by a default point, so the comparison never
    // dereferences an empty value. If it is missing on both sides, the two defaults are compared
    // with each other.
    if (!c.Point(a->get_fit_point_at(i).value_or(cad::Point3d{}),
                 b->get_fit_point_at(i).value_or(cad::Point3d{}))) {
      return 0;
    }
  }
  // Without fit points the control frame is the curve: compared as a helix's is.
  return c.Scalar(a->fit_tolerance(), b->fit_tolerance()) &&
         (count > 0 || SplineControlFramesEqual(*a, *b, settings));
}

int CompareFaceProps(const cad::Entity* entity1, const cad::Entity* entity2,
                     const CompareSettings& settings) {
  const cad::Face *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  const std::array<cad::Point3d, 4> corners1 = a->corners();
  const std::array<cad::Point3d, 4> corners2 = b->corners();
  Compared c{settings};
  // Corners are paired by index, so a face with the same outline that starts at another corner is
  // different. The array has a fixed size of 4 and needs no check of lengths.
  for (size_t i = 0; i < corners1.size(); ++i) {
    if (!c.Point(corners1[i], corners2[i]))
      return 0;
  }
  return a->invisible_edges() == b->invisible_edges();
}

int CompareXlineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::Xline *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The base point counts as well as the direction: two construction lines that cover the same
  // infinite line from distant base points are different.
  return c.Point(a->base_point(), b->base_point()) && c.Vector(a->unit_dir(), b->unit_dir());
}

// The dimensions compare their definition points and their text override, not their
// measurement, style or other overrides.
int Compare2LineAngularDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                      const CompareSettings& settings) {
  const cad::TwoLineAngularDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The four line ends are matched by role, so a dimension whose first and second lines are
  // exchanged is different even though it spans the same angle.
  return c.Point(a->arc_point(), b->arc_point()) &&
         c.Point(a->x_line1_start(), b->x_line1_start()) &&
         c.Point(a->x_line1_end(), b->x_line1_end()) &&
         c.Point(a->x_line2_start(), b->x_line2_start()) &&
         c.Point(a->x_line2_end(), b->x_line2_end()) && DimensionTextsEqual(*a, *b);
}

int Compare3PointAngularDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                       const CompareSettings& settings) {
  const cad::ThreePointAngularDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The vertex is given directly by the center point here, so one point on each extension line is
  // enough, where the two-line kind needs both ends.
  return c.Point(a->arc_point(), b->arc_point()) && c.Point(a->center_point(), b->center_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point()) && DimensionTextsEqual(*a, *b);
}

int CompareAlignedDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                 const CompareSettings& settings) {
  const cad::AlignedDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The oblique angle is compared along with the points because it is a separate property, not
  // something the three points determine.
  return c.Point(a->dim_line_point(), b->dim_line_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point()) && c.Scalar(a->oblique(), b->oblique()) &&
         DimensionTextsEqual(*a, *b);
}

int CompareDiametricDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                   const CompareSettings& settings) {
  const cad::DiametricDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The leader length is a plain number and gets the scalar test, after the two chord points have
  // agreed.
  return c.Point(a->chord_point(), b->chord_point()) &&
         c.Point(a->far_chord_point(), b->far_chord_point()) &&
         c.Scalar(a->leader_length(), b->leader_length()) && DimensionTextsEqual(*a, *b);
}

int CompareOrdinateDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                  const CompareSettings& settings) {
  const cad::OrdinateDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The two axis flags are compared separately, and exactly, after the points have matched within
  // tolerance.
  return c.Point(a->defining_point(), b->defining_point()) &&
         c.Point(a->leader_end_point(), b->leader_end_point()) &&
         c.Point(a->origin(), b->origin()) && a->is_using_x_axis() == b->is_using_x_axis() &&
         a->is_using_y_axis() == b->is_using_y_axis() && DimensionTextsEqual(*a, *b);
}

int CompareRadialDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                const CompareSettings& settings) {
  const cad::RadialDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->center(), b->center()) && c.Point(a->chord_point(), b->chord_point()) &&
         c.Scalar(a->leader_length(), b->leader_length()) && DimensionTextsEqual(*a, *b);
}

int CompareRotatedDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                 const CompareSettings& settings) {
  const cad::RotatedDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // Tests the same properties as the aligned kind and adds the rotation, since the direction of
  // the dimension line is a value of its own here.
  return c.Point(a->dim_line_point(), b->dim_line_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point()) && c.Scalar(a->oblique(), b->oblique()) &&
         c.Scalar(a->rotation(), b->rotation()) && DimensionTextsEqual(*a, *b);
}

int CompareArcDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                             const CompareSettings& settings) {
  const cad::ArcDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The leader points are compared even when neither dimension has a leader, so whatever values
  // the entities return for them still take part in the result.
  return c.Scalar(a->arc_end_param(), b->arc_end_param()) &&
         c.Point(a->arc_point(), b->arc_point()) &&
         c.Scalar(a->arc_start_param(), b->arc_start_param()) &&
         a->arc_symbol_type() == b->arc_symbol_type() &&
         c.Point(a->center_point(), b->center_point()) && a->is_partial() == b->is_partial() &&
         a->has_leader() == b->has_leader() && c.Point(a->leader1_point(), b->leader1_point()) &&
         c.Point(a->leader2_point(), b->leader2_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point()) && DimensionTextsEqual(*a, *b);
}

int CompareRadialDimensionLargeProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                     const CompareSettings& settings) {
  const cad::RadialDimensionLarge *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The real center and the override center are both compared, as are the jog's point and angle,
  // so moving the jog alone makes the dimensions different.
  return c.Point(a->center(), b->center()) && c.Point(a->chord_point(), b->chord_point()) &&
         c.Point(a->jog_point(), b->jog_point()) &&
         c.Point(a->override_center(), b->override_center()) &&
         c.Scalar(a->jog_angle(), b->jog_angle()) && DimensionTextsEqual(*a, *b);
}

// The code must be that of the entities the comparer will receive. With the code of another
// modelled kind, AsKind fails and the answer is 0, which looks like an ordinary difference and not
// like an error. Callers must test the result for null before calling it. A new kind needs its
// case here, or it gets no comparer.
EntityComparer GetEntityComparer(int kindCode) {
  switch (kindCode) {
    case kKindBlockReference:
      return &CompareBlockReferenceProps;
    case kKindHatch:
      return &CompareHatchProps;
    case kKindMline:
      return &CompareMlineProps;
    case kKindMText:
      return &CompareMTextProps;
    case kKindPoint:
      return &ComparePointProps;
    case kKindText:
      return &CompareTextProps;
    case kKindPolyline:
      return &ComparePolylineProps;
    case kKindArc:
      return &CompareArcProps;
    case kKindCircle:
      return &CompareCircleProps;
    case kKindEllipse:
      return &CompareEllipseProps;
    case kKindLine:
      return &CompareLineProps;
    case kKindLeader:
      return &CompareLeaderProps;
    case kKindSpline:
      return &CompareSplineProps;
    case kKindXline:
      return &CompareXlineProps;
    case kKind2LineAngularDimension:
      return &Compare2LineAngularDimensionProps;
    case kKind3PointAngularDimension:
      return &Compare3PointAngularDimensionProps;
    case kKindAlignedDimension:
      return &CompareAlignedDimensionProps;
    case kKindDiametricDimension:
      return &CompareDiametricDimensionProps;
    case kKindOrdinateDimension:
      return &CompareOrdinateDimensionProps;
    case kKindRadialDimension:
      return &CompareRadialDimensionProps;
    case kKindRotatedDimension:
      return &CompareRotatedDimensionProps;
    case kKindArcDimension:
      return &CompareArcDimensionProps;
    case kKindRadialDimensionLarge:
      return &CompareRadialDimensionLargeProps;
    case kKindFace:
      return &CompareFaceProps;
    case kKindOther:
      // The catch-all kind goes to the comparer that works from grip points and data, since no
      // single class describes its entities.
      return &CompareGripPointsProps;
    default:
      return nullptr;  // codes of no kind
  }
}

int CompareTextStyleProps(const cad::TextStyleTableRecord* style1,
                          const cad::TextStyleTableRecord* style2,
                          const CompareSettings& settings) {
  // Two missing styles are also answered with 0, so a null never counts as equal to another null.
  if (style1 == nullptr || style2 == nullptr)
    return 0;
  using platform::text::equals_ignore_case;
  // The file names and flag bits are settled before the font descriptions are fetched. File names
  // ignore case, so "TXT.SHX" and "txt.shx" agree.
  if (!equals_ignore_case(style1->big_font_file_name(), style2->big_font_file_name()) ||
      !equals_ignore_case(style1->file_name(), style2->file_name()) ||
      style1->flag_bits() != style2->flag_bits()) {
    return 0;
  }
  cad::FontDescription font1 = style1->font();
  cad::FontDescription font2 = style2->font();
  if (!equals_ignore_case(font1.typeface, font2.typeface) || font1.bold != font2.bold ||
      font1.charset != font2.charset || font1.pitch_and_family != font2.pitch_and_family ||
      style1->is_shape_file() != style2->is_shape_file()) {
    return 0;
  }
  // Only these three measures are tolerant; they are reached after the names and flags have
  // matched.
  return settings.ScalarsEqual(style1->obliquing_angle(), style2->obliquing_angle()) &&
         settings.ScalarsEqual(style1->prior_size(), style2->prior_size()) &&
         settings.ScalarsEqual(style1->x_scale(), style2->x_scale());
}

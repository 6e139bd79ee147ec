#include "compare/engine/entity_comparers.h"

#include <vector>

#include "compare/engine/data_comparers.h"
#include "compare/engine/entity_kinds.h"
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
  a = dynamic_cast<const T*>(entity1);
  b = dynamic_cast<const T*>(entity2);
  return a != nullptr && b != nullptr;
}

// One property read from both entities and compared in one form.
struct Compared {
  const CompareSettings& s;
  bool Point(const cad::Point3d& p1, const cad::Point3d& p2) const {
    return s.PointsEqual3d(p1, p2) != 0;
  }
  bool Scalar(double v1, double v2) const { return s.ScalarsEqual(v1, v2); }
  bool Vector(const cad::Vector3d& v1, const cad::Vector3d& v2) const {
    return CompareSettings::VectorsEqual(v1, v2);
  }
  bool Points(const std::vector<cad::Point3d>& p1, const std::vector<cad::Point3d>& p2) const {
    for (size_t i = 0; i < p1.size() && i < p2.size(); ++i) {
      if (!Point(p1[i], p2[i]))
        return false;
    }
    return true;
  }
};

}  // namespace

int CompareLineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                     const CompareSettings& settings) {
  const cad::Line *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->start_point(), b->start_point()) && c.Point(a->end_point(), b->end_point()) &&
         c.Scalar(a->thickness(), b->thickness());
}

int CompareBlockReferenceProps(const cad::Entity* entity1, const cad::Entity* entity2,
                               const CompareSettings& settings) {
  const cad::BlockReference *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  // The referenced block itself is not compared.
  return c.Scalar(a->rotation(), b->rotation()) &&
         a->scale_factors().is_equal_to(b->scale_factors(), cad::kGlobalTolerance) &&
         c.Point(a->position(), b->position());
}

int CompareHatchProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::Hatch *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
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
  return a->num_vertices() == b->num_vertices() && c.Points(a->vertices(), b->vertices()) &&
         c.Scalar(a->scale(), b->scale()) && a->justification() == b->justification();
}

int CompareTextProps(const cad::Entity* entity1, const cad::Entity* entity2,
                     const CompareSettings& settings) {
  const cad::Text *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->position(), b->position()) && c.Scalar(a->height(), b->height()) &&
         a->horizontal_mode() == b->horizontal_mode() && a->vertical_mode() == b->vertical_mode() &&
         c.Scalar(a->oblique(), b->oblique()) && c.Scalar(a->rotation(), b->rotation()) &&
         a->text_string() == b->text_string() && c.Scalar(a->width_factor(), b->width_factor());
}

int CompareMTextProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::MText *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Scalar(a->text_height(), b->text_height()) && c.Scalar(a->rotation(), b->rotation()) &&
         a->contents() == b->contents() && c.Scalar(a->actual_width(), b->actual_width()) &&
         c.Scalar(a->actual_height(), b->actual_height()) &&
         c.Point(a->location(), b->location()) &&
         c.Scalar(a->line_spacing_factor(), b->line_spacing_factor()) &&
         a->line_spacing_style() == b->line_spacing_style();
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
  if (entity1 == nullptr || entity2 == nullptr)
    return 0;
  // A kind this host does not model has no grips: its own tags carry its geometry.
  const auto* unmodelled1 = dynamic_cast<const cad::UnmodelledEntity*>(entity1);
  const auto* unmodelled2 = dynamic_cast<const cad::UnmodelledEntity*>(entity2);
  if (unmodelled1 != nullptr || unmodelled2 != nullptr) {
    return unmodelled1 != nullptr && unmodelled2 != nullptr &&
           OwnTagsEqual(*unmodelled1, *unmodelled2, settings);
  }
  std::vector<cad::Point3d> grips1 = entity1->grip_points();
  std::vector<cad::Point3d> grips2 = entity2->grip_points();
  // What the host keeps only as data (ACIS bodies, meshes' faces, proxies) is compared as
  // data; the grips, with the offset, carry all other geometry.
  return grips1.size() == grips2.size() && Compared{settings}.Points(grips1, grips2) &&
         entity1->has_same_data(*entity2);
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
  if (width1 && width2 && !c.Scalar(*width1, *width2))
    return 0;
  const bool onlyLines = a->is_only_lines();
  const bool hasWidth = a->has_width();
  const bool hasBulges = a->has_bulges();
  const std::vector<cad::Polyline::Vertex>& v1 = a->vertices();
  const std::vector<cad::Polyline::Vertex>& v2 = b->vertices();
  if (a->is_closed() != b->is_closed() || onlyLines != b->is_only_lines() ||
      hasWidth != b->has_width() || hasBulges != b->has_bulges() || v1.size() != v2.size()) {
    return 0;
  }
  for (unsigned i = 0; i < v1.size(); ++i) {
    if (!settings.PointsEqual2d(v1[i].point, v2[i].point))
      return 0;
    if (hasWidth && (!c.Scalar(v1[i].start_width, v2[i].start_width) ||
                     !c.Scalar(v1[i].end_width, v2[i].end_width))) {
      return 0;
    }
    if (hasBulges && !c.Scalar(v1[i].bulge, v2[i].bulge))
      return 0;
    if (!onlyLines) {
      cad::Polyline::SegType type = a->seg_type(i);
      if (type != b->seg_type(i))
        return 0;
      if (type == cad::Polyline::SegType::kArc) {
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
  return c.Point(a->center(), b->center()) && c.Scalar(a->radius_ratio(), b->radius_ratio()) &&
         c.Scalar(a->start_angle(), b->start_angle()) && c.Scalar(a->end_angle(), b->end_angle()) &&
         c.Vector(a->major_axis(), b->major_axis()) && c.Vector(a->minor_axis(), b->minor_axis());
}

int CompareLeaderProps(const cad::Entity* entity1, const cad::Entity* entity2,
                       const CompareSettings& settings) {
  const cad::Leader *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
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
  int count = a->num_fit_points();
  if (count != b->num_fit_points())
    return 0;
  for (int i = 0; i < count; ++i) {
    if (!c.Point(a->get_fit_point_at(i).value_or(cad::Point3d{}),
                 b->get_fit_point_at(i).value_or(cad::Point3d{}))) {
      return 0;
    }
  }
  // Without fit points the control frame is the curve: compared as a helix's is.
  return c.Scalar(a->fit_tolerance(), b->fit_tolerance()) &&
         (count > 0 || SplineControlFramesEqual(*a, *b, settings));
}

int CompareXlineProps(const cad::Entity* entity1, const cad::Entity* entity2,
                      const CompareSettings& settings) {
  const cad::Xline *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->base_point(), b->base_point()) && c.Vector(a->unit_dir(), b->unit_dir());
}

// The dimensions compare their definition points only: not their text, measurement, style
// or overrides.
int Compare2LineAngularDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                      const CompareSettings& settings) {
  const cad::TwoLineAngularDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->arc_point(), b->arc_point()) &&
         c.Point(a->x_line1_start(), b->x_line1_start()) &&
         c.Point(a->x_line1_end(), b->x_line1_end()) &&
         c.Point(a->x_line2_start(), b->x_line2_start()) &&
         c.Point(a->x_line2_end(), b->x_line2_end());
}

int Compare3PointAngularDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                       const CompareSettings& settings) {
  const cad::ThreePointAngularDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->arc_point(), b->arc_point()) && c.Point(a->center_point(), b->center_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point());
}

int CompareAlignedDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                 const CompareSettings& settings) {
  const cad::AlignedDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->dim_line_point(), b->dim_line_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point()) && c.Scalar(a->oblique(), b->oblique());
}

int CompareDiametricDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                   const CompareSettings& settings) {
  const cad::DiametricDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->chord_point(), b->chord_point()) &&
         c.Point(a->far_chord_point(), b->far_chord_point()) &&
         c.Scalar(a->leader_length(), b->leader_length());
}

int CompareOrdinateDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                  const CompareSettings& settings) {
  const cad::OrdinateDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->defining_point(), b->defining_point()) &&
         c.Point(a->leader_end_point(), b->leader_end_point()) &&
         c.Point(a->origin(), b->origin()) && a->is_using_x_axis() == b->is_using_x_axis() &&
         a->is_using_y_axis() == b->is_using_y_axis();
}

int CompareRadialDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                const CompareSettings& settings) {
  const cad::RadialDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->center(), b->center()) && c.Point(a->chord_point(), b->chord_point()) &&
         c.Scalar(a->leader_length(), b->leader_length());
}

int CompareRotatedDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                 const CompareSettings& settings) {
  const cad::RotatedDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->dim_line_point(), b->dim_line_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point()) && c.Scalar(a->oblique(), b->oblique()) &&
         c.Scalar(a->rotation(), b->rotation());
}

int CompareArcDimensionProps(const cad::Entity* entity1, const cad::Entity* entity2,
                             const CompareSettings& settings) {
  const cad::ArcDimension *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Scalar(a->arc_end_param(), b->arc_end_param()) &&
         c.Point(a->arc_point(), b->arc_point()) &&
         c.Scalar(a->arc_start_param(), b->arc_start_param()) &&
         a->arc_symbol_type() == b->arc_symbol_type() &&
         c.Point(a->center_point(), b->center_point()) && a->is_partial() == b->is_partial() &&
         a->has_leader() == b->has_leader() && c.Point(a->leader1_point(), b->leader1_point()) &&
         c.Point(a->leader2_point(), b->leader2_point()) &&
         c.Point(a->x_line1_point(), b->x_line1_point()) &&
         c.Point(a->x_line2_point(), b->x_line2_point());
}

int CompareRadialDimensionLargeProps(const cad::Entity* entity1, const cad::Entity* entity2,
                                     const CompareSettings& settings) {
  const cad::RadialDimensionLarge *a, *b;
  if (!AsKind(entity1, entity2, a, b))
    return 0;
  Compared c{settings};
  return c.Point(a->center(), b->center()) && c.Point(a->chord_point(), b->chord_point()) &&
         c.Point(a->jog_point(), b->jog_point()) &&
         c.Point(a->override_center(), b->override_center()) &&
         c.Scalar(a->jog_angle(), b->jog_angle());
}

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
    case kKindOther:
      return &CompareGripPointsProps;
    default:
      return nullptr;  // the 3D face, and codes of no kind
  }
}

int CompareTextStyleProps(const cad::TextStyleTableRecord* style1,
                          const cad::TextStyleTableRecord* style2,
                          const CompareSettings& settings) {
  if (style1 == nullptr || style2 == nullptr)
    return 0;
  using platform::text::equals_ignore_case;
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
  return settings.ScalarsEqual(style1->obliquing_angle(), style2->obliquing_angle()) &&
         settings.ScalarsEqual(style1->prior_size(), style2->prior_size()) &&
         settings.ScalarsEqual(style1->x_scale(), style2->x_scale());
}

// Dimensions. The nine kinds derive directly from Dimension, none from another: a rotated
// dimension is not an aligned one although its record carries the aligned subclass, and an
// arc-length dimension is not a three-point angular one. DIMENSION records pick their kind by
// group 70 & 7; ARC_DIMENSION and LARGE_RADIAL_DIMENSION are records of their own.
#pragma once

#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

// A dimension of a kind this host does not know is a Dimension itself.
class Dimension : public Entity {
 public:
  // Moves the definition points and the picture with them: in a database at once (a picture
  // block of its own, place_dimension_picture); outside one, when it is appended.
  Result<void> transform_by(const Placement& placement) override;
  // Places the picture where the moves made outside a database took it.
  Result<void> prepare_append(Database& db, ObjectId block) override;
  // The definition points of every data subclass (groups 10 to 17), in file order.
  std::vector<Point3d> grip_points() const override;
  // The box of the picture block's entities; the definition points' without a picture.
  std::optional<Extents3d> geom_extents() const override;
  // The moves made while the dimension was in no database, oldest first; taken by
  // place_dimension_picture.
  std::vector<Placement> take_picture_moves() { return std::move(picture_moves_); }
  static constexpr std::string_view kMarker = "AcDbDimension";
  std::string block_name() const { return text(kMarker, 2); }
  std::string dimension_style_name() const { return text(kMarker, 3, "Standard"); }
  Point3d text_position() const { return point(kMarker, 11); }
  std::string dimension_text() const { return text(kMarker, 1); }
  double measurement() const { return real(kMarker, 42); }
  int dimension_type() const { return static_cast<int>(integer(kMarker, 70, 0)); }

 protected:
  Point3d definition_point() const { return point(kMarker, 10); }

 private:
  std::vector<Placement> picture_moves_;
};

class AlignedDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbAlignedDimension";
  Point3d dim_line_point() const { return definition_point(); }
  Point3d x_line1_point() const { return point(kOwnMarker, 13); }
  Point3d x_line2_point() const { return point(kOwnMarker, 14); }
  double oblique() const;
};

class RotatedDimension : public Dimension {
 public:
  Point3d dim_line_point() const { return definition_point(); }
  Point3d x_line1_point() const { return point(AlignedDimension::kOwnMarker, 13); }
  Point3d x_line2_point() const { return point(AlignedDimension::kOwnMarker, 14); }
  double oblique() const;
  double rotation() const;
};

class TwoLineAngularDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDb2LineAngularDimension";
  Point3d x_line1_start() const { return point(kOwnMarker, 13); }
  Point3d x_line1_end() const { return point(kOwnMarker, 14); }
  Point3d x_line2_start() const { return point(kOwnMarker, 15); }
  Point3d x_line2_end() const { return definition_point(); }
  Point3d arc_point() const { return point(kOwnMarker, 16); }
};

class ThreePointAngularDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDb3PointAngularDimension";
  Point3d arc_point() const { return definition_point(); }
  Point3d x_line1_point() const { return point(kOwnMarker, 13); }
  Point3d x_line2_point() const { return point(kOwnMarker, 14); }
  Point3d center_point() const { return point(kOwnMarker, 15); }
};

class DiametricDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbDiametricDimension";
  Point3d chord_point() const { return point(kOwnMarker, 15); }
  Point3d far_chord_point() const { return definition_point(); }
  double leader_length() const { return real(kOwnMarker, 40); }
};

class RadialDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbRadialDimension";
  Point3d center() const { return definition_point(); }
  Point3d chord_point() const { return point(kOwnMarker, 15); }
  double leader_length() const { return real(kOwnMarker, 40); }
};

class OrdinateDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbOrdinateDimension";
  Point3d origin() const { return definition_point(); }
  Point3d defining_point() const { return point(kOwnMarker, 13); }
  Point3d leader_end_point() const { return point(kOwnMarker, 14); }
  bool is_using_x_axis() const { return (dimension_type() & 64) != 0; }
  bool is_using_y_axis() const { return !is_using_x_axis(); }
};

class ArcDimension : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbArcDimension";
  Point3d arc_point() const { return definition_point(); }
  Point3d x_line1_point() const { return point(kOwnMarker, 13); }
  Point3d x_line2_point() const { return point(kOwnMarker, 14); }
  Point3d center_point() const { return point(kOwnMarker, 15); }
  Point3d leader1_point() const { return point(kOwnMarker, 16); }
  Point3d leader2_point() const { return point(kOwnMarker, 17); }
  double arc_start_param() const { return real(kOwnMarker, 40); }
  double arc_end_param() const { return real(kOwnMarker, 41); }
  bool is_partial() const { return integer(kOwnMarker, 70, 0) != 0; }
  bool has_leader() const { return integer(kOwnMarker, 71, 0) != 0; }
  // DIMARCSYM of the dimension's overrides (xdata "ACAD" DSTYLE, variable 90); 0 when none.
  int arc_symbol_type() const;
};

class RadialDimensionLarge : public Dimension {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbRadialDimensionLarge";
  Point3d center() const { return definition_point(); }
  Point3d chord_point() const { return point(kOwnMarker, 13); }
  Point3d override_center() const { return point(kOwnMarker, 14); }
  Point3d jog_point() const { return point(kOwnMarker, 15); }
  // DIMJOGANG of the overrides (variable 50 of the DSTYLE xdata), 45 degrees when none.
  double jog_angle() const;
};

}  // namespace platform::cad

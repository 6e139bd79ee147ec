// The remaining entity kinds the plug-ins look at: hatch, point, solid (and trace), 3D face,
// multiline and viewport. Angles are radians.
#pragma once

#include <array>
#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

class Hatch : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  // The box of the decoded boundary paths, at the hatch's elevation.
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbHatch";
  std::string pattern_name() const { return text(kMarker, 2); }
  bool is_solid_fill() const { return integer(kMarker, 70, 0) != 0; }
  bool associative() const { return integer(kMarker, 71, 0) != 0; }
  int hatch_style() const { return static_cast<int>(integer(kMarker, 75, 0)); }
  // 0 user-defined, 1 predefined, 2 custom.
  int pattern_type() const { return static_cast<int>(integer(kMarker, 76, 1)); }
  double pattern_angle() const;
  double pattern_scale() const { return real(kMarker, 41, 1.0); }
  // DXF keeps one value for scale and spacing (group 41): a user-defined pattern's spacing,
  // the scale of the others; so the spacing of a non-user-defined pattern is 1.
  double pattern_space() const { return pattern_type() == 0 ? real(kMarker, 41, 1.0) : 1.0; }
  int num_loops() const { return static_cast<int>(integer(kMarker, 91, 0)); }
  double elevation() const { return point(kMarker, 10).z; }
};

class PointEntity : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbPoint";
  Point3d position() const { return point(kMarker, 10); }
  double thickness() const { return real(kMarker, 39); }
};

// SOLID and TRACE records both use the AcDbTrace subclass.
class Solid : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbTrace";
  std::array<Point3d, 4> corners() const;
  double thickness() const { return real(kMarker, 39); }
};

class Trace : public Solid {};

class Face : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbFace";
  std::array<Point3d, 4> corners() const;
  int invisible_edges() const { return static_cast<int>(integer(kMarker, 70, 0)); }
};

class Mline : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  // The box of every element's line: each vertex moved along its miter by the element's
  // offset (its first parameter, 41; without parameters, the style's offset (49) scaled and
  // justified).
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbMline";
  int num_vertices() const;
  std::vector<Point3d> vertices() const;
  double scale() const { return real(kMarker, 40, 1.0); }
  // 0 top, 1 zero, 2 bottom.
  int justification() const { return static_cast<int>(integer(kMarker, 70, 0)); }
  std::string style_name() const { return text(kMarker, 2); }
};

class Viewport : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  static constexpr std::string_view kMarker = "AcDbViewport";
  Point3d center_point() const { return point(kMarker, 10); }
  double width() const { return real(kMarker, 40); }
  double height() const { return real(kMarker, 41); }
  int number() const { return static_cast<int>(integer(kMarker, 69, 0)); }
  Point3d view_center() const { return point(kMarker, 12); }
  double view_height() const { return real(kMarker, 45); }
};

}  // namespace platform::cad

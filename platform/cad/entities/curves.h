// Curve entities: line, circle, arc, ellipse, the polylines, spline, construction line, ray
// and leader. Angles are radians (DXF stores most in degrees).
#pragma once

#include <optional>
#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

class Curve : public Entity {};

class Line : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbLine";
  Point3d start_point() const { return point(kMarker, 10); }
  void set_start_point(const Point3d& p) { set_point(kMarker, 10, p); }
  Point3d end_point() const { return point(kMarker, 11); }
  void set_end_point(const Point3d& p) { set_point(kMarker, 11, p); }
  double thickness() const { return real(kMarker, 39); }
  Vector3d normal() const;
};

class Circle : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbCircle";
  Point3d center() const { return point(kMarker, 10); }
  void set_center(const Point3d& p) { set_point(kMarker, 10, p); }
  double radius() const { return real(kMarker, 40); }
  void set_radius(double r) { set_real(kMarker, 40, r); }
  double thickness() const { return real(kMarker, 39); }
};

// An arc carries the circle's subclass for centre and radius, and its own for the angles.
class Arc : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbArc";
  Point3d center() const { return point(Circle::kMarker, 10); }
  double radius() const { return real(Circle::kMarker, 40); }
  double thickness() const { return real(Circle::kMarker, 39); }
  double start_angle() const { return degrees_to_radians(real(kMarker, 50)); }
  double end_angle() const { return degrees_to_radians(real(kMarker, 51)); }
};

class Ellipse : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbEllipse";
  Point3d center() const { return point(kMarker, 10); }
  Vector3d major_axis() const;
  Vector3d minor_axis() const;
  Vector3d normal() const;
  double radius_ratio() const { return real(kMarker, 40, 1.0); }
  double start_param() const { return real(kMarker, 41, 0.0); }
  double end_param() const { return real(kMarker, 42, 2 * kPi); }
  // Angles from the major axis, from the parameters: atan2(ratio * sin p, cos p).
  double start_angle() const;
  double end_angle() const;
};

// A lightweight polyline (LWPOLYLINE).
class Polyline : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbPolyline";
  struct Vertex {
    Point2d point;
    double start_width = 0;
    double end_width = 0;
    double bulge = 0;
  };
  enum class SegType { kLine, kArc, kCoincident, kPoint, kEmpty };

  // Read once per change of the tags.
  const std::vector<Vertex>& vertices() const { return cached_vertices(); }
  unsigned num_verts() const { return static_cast<unsigned>(cached_vertices().size()); }
  bool is_closed() const { return (integer(kMarker, 70, 0) & 1) != 0; }
  double thickness() const { return real(kMarker, 39); }
  double elevation() const { return real(kMarker, 38); }
  // The width of every segment when all are alike; nullopt when the widths differ.
  std::optional<double> get_constant_width() const;
  bool has_width() const;
  bool has_bulges() const;
  bool is_only_lines() const { return !has_bulges(); }
  // Index queries; an index past the end gives nullopt.
  std::optional<Point2d> get_point_at(unsigned index) const;
  std::optional<double> get_bulge_at(unsigned index) const;
  std::optional<std::pair<double, double>> get_widths_at(unsigned index) const;
  SegType seg_type(unsigned index) const;
  std::optional<CircArc2d> get_arc_seg_at(unsigned index) const;

 private:
  // The vertices read once per change of the tags: the index queries come one by one.
  const std::vector<Vertex>& cached_vertices() const;
  std::vector<Vertex> read_vertices() const;
  mutable std::vector<Vertex> vertices_;
  mutable std::uint32_t vertices_generation_ = 0;
  mutable bool vertices_valid_ = false;
};

class Vertex;

// A POLYLINE with VERTEX sub-entities: 2D (flags without bit 8, 16 or 64) or 3D (bit 8).
class Polyline2d : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDb2dPolyline";
  bool is_closed() const { return (integer(kMarker, 70, 0) & 1) != 0; }
  std::vector<Point3d> vertex_points() const;
  // The VERTEX sub-entities in order.
  std::vector<const Vertex*> vertex_entities() const;
  // The widths of vertices that give none of their own.
  double default_start_width() const { return real(kMarker, 40, 0.0); }
  double default_end_width() const { return real(kMarker, 41, 0.0); }
};

class Polyline3d : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDb3dPolyline";
  bool is_closed() const { return (integer(kMarker, 70, 0) & 1) != 0; }
  std::vector<Point3d> vertex_points() const;
};

// The other POLYLINE forms (polyface and polygon meshes) keep their tags; their grip points
// are the mesh vertices in order (a polyface's face records, VERTEXes with flag 128 but not
// 64, are no points).
class PolylineMesh : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
};

class Vertex : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  static constexpr std::string_view kMarker = "AcDbVertex";
  // The location sits in the vertex's own second subclass (AcDb2dVertex, AcDb3dPolylineVertex...).
  Point3d position() const;
  // Group 70 of the vertex's own subclass (64 a mesh vertex, 128 a polyface record).
  int vertex_flags() const;
  // The bulge of the segment that starts here (0 for a straight one).
  double bulge() const { return own_real(42).value_or(0.0); }
  // The widths at the segment's start and end; nullopt when the vertex gives none, and the
  // polyline's default widths then hold.
  std::optional<double> start_width() const { return own_real(40); }
  std::optional<double> end_width() const { return own_real(41); }

 private:
  // The first tag with `code` after the head, or kNotFound.
  size_t own_tag(int code) const;
  std::optional<double> own_real(int code) const;
};

// The points of every group `code` of `marker` in order (x, then y and z when they follow).
std::vector<Point3d> points_of(const DbObject& object, std::string_view marker, int code);
// The values of every group `code` of `marker` in order.
std::vector<double> reals_of(const DbObject& object, std::string_view marker, int code);

class Spline : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbSpline";
  int degree() const { return static_cast<int>(integer(kMarker, 71, 3)); }
  int num_fit_points() const;
  std::optional<Point3d> get_fit_point_at(int index) const;
  int num_control_points() const;
  std::optional<Point3d> get_control_point_at(int index) const;
  std::vector<Point3d> control_points() const { return points_of(*this, kMarker, 10); }
  std::vector<Point3d> fit_points() const { return points_of(*this, kMarker, 11); }
  // The knot values (40) and the weights (41) in order; no weights for a spline that is not
  // rational.
  std::vector<double> knots() const { return reals_of(*this, kMarker, 40); }
  std::vector<double> weights() const { return reals_of(*this, kMarker, 41); }
  double fit_tolerance() const { return real(kMarker, 44, 0.0); }
  bool is_closed() const { return (integer(kMarker, 70, 0) & 1) != 0; }
};

class Xline : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  // Endless: no box.
  std::optional<Extents3d> geom_extents() const override { return std::nullopt; }
  static constexpr std::string_view kMarker = "AcDbXline";
  Point3d base_point() const { return point(kMarker, 10); }
  Vector3d unit_dir() const;
};

class Ray : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  // Endless: no box.
  std::optional<Extents3d> geom_extents() const override { return std::nullopt; }
  static constexpr std::string_view kMarker = "AcDbRay";
  Point3d base_point() const { return point(kMarker, 10); }
  Vector3d unit_dir() const;
};

class Leader : public Curve {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbLeader";
  std::vector<Point3d> vertices() const;
  int num_vertices() const { return static_cast<int>(vertices().size()); }
  bool has_arrow_head() const { return integer(kMarker, 71, 1) != 0; }
  // An absent 75 means a hook line, as ezdxf writes and reads it.
  bool has_hook_line() const { return integer(kMarker, 75, 1) != 0; }
  bool is_splined() const { return integer(kMarker, 72, 0) == 1; }
};

}  // namespace platform::cad

// Entity kinds whose geometry is a placed symbol, frame or curve: geometric tolerances,
// shapes, OLE frames, underlays (PDF, DWF, DGN) and helixes. They keep their tags as read;
// what they add is their grip points, their extents and their own transform.
#pragma once

#include <string_view>
#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

// TOLERANCE (AcDbFcf): a feature control frame at insertion point 10, its x axis 11, its
// text 1 ("^J" between rows). Its one grip is the insertion point; the box is an estimate
// from the text, as for texts (no fonts are measured here).
class FeatureControlFrame : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbFcf";
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  Result<void> transform_by(const Placement& placement) override;
  Point3d location() const { return point(kMarker, 10); }
  Vector3d direction() const;
  std::string text_string() const { return text(kMarker, 1); }
};

// SHAPE (AcDbShape): shape 2 of a shape file at insertion point 10, size 40, rotation 50
// (degrees), width factor 41, obliquing angle 51 (degrees). The shape file is that of a
// text style marked as one, found as the drawing finds its files (Database::find_file);
// the box is that of the strokes the shape draws there, and the size square from the
// insertion point where no shape file has the shape.
class Shape : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbShape";
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  Result<void> transform_by(const Placement& placement) override;
  Point3d position() const { return point(kMarker, 10); }
  std::string name() const { return text(kMarker, 2); }
  double size() const { return real(kMarker, 40, 1.0); }
  double rotation() const;
  double width_factor() const { return real(kMarker, 41, 1.0); }
  double oblique() const;

 private:
  // The box of its strokes in the first shape file of the drawing's styles that has it.
  std::optional<Extents3d> drawn_extents() const;
};

// OLE2FRAME (AcDbOle2Frame): the frame from its upper left (10) to its lower right corner
// (11); the object's bytes (310) are data, compared as such.
class Ole2Frame : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbOle2Frame";
  // The four corners from the upper left, clockwise.
  std::vector<Point3d> grip_points() const override;
  bool has_same_data(const Entity& other) const override;
  Result<void> transform_by(const Placement& placement) override;
};

// PDFUNDERLAY, DWFUNDERLAY and DGNUNDERLAY (AcDbUnderlayReference): the underlay at
// insertion point 10, scaled (41, 42, 43) and turned (50, degrees); its clip boundary (11)
// is in the underlay's own units, two corners of a rectangle or a polygon's vertices. The
// underlay's own size lies in its file, so without a boundary only the insertion point is
// known.
class UnderlayReference : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbUnderlayReference";
  // The insertion point, then the clip frame's corners in world coordinates.
  std::vector<Point3d> grip_points() const override;
  Result<void> transform_by(const Placement& placement) override;
  Point3d position() const { return point(kMarker, 10); }
  double rotation() const;
};

// HELIX: a spline (AcDbSpline) with its axis (AcDbHelix: base point 10, start point 11,
// axis vector 12). Its grips and box are its spline's: the fit points, else the control
// points, which hold the curve.
class Helix : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbHelix";
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  Result<void> transform_by(const Placement& placement) override;
};

}  // namespace platform::cad

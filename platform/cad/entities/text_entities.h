// Text entities: single-line text with its subclasses attribute definition and attribute,
// and multiline text. Angles are radians.
#pragma once

#include "platform/cad/entities/entity.h"

namespace platform::cad {

class Text : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbText";
  Point3d position() const { return point(kMarker, 10); }
  void set_position(const Point3d& p) { set_point(kMarker, 10, p); }
  Point3d alignment_point() const { return point(kMarker, 11); }
  double height() const { return real(kMarker, 40); }
  void set_height(double h) { set_real(kMarker, 40, h); }
  std::string text_string() const { return text(kMarker, 1); }
  void set_text_string(std::string_view s) { set_value(kMarker, 1, std::string(s)); }
  double rotation() const;
  double width_factor() const { return real(kMarker, 41, 1.0); }
  double oblique() const;
  double thickness() const { return real(kMarker, 39); }
  // The extrusion direction (group 210): the position, the alignment point and the rotation
  // are in the system it gives (ocs.h), the world's when absent.
  Vector3d normal() const;
  // The name of the text style (group 7, "Standard" when absent).
  std::string text_style_name() const { return text(kMarker, 7, "Standard"); }
  ObjectId text_style() const;
  int horizontal_mode() const { return static_cast<int>(integer(kMarker, 72, 0)); }
  virtual int vertical_mode() const { return static_cast<int>(integer(kMarker, 73, 0)); }
};

class AttributeDefinition : public Text {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbAttributeDefinition";
  std::string tag() const { return text(kOwnMarker, 2); }
  std::string prompt() const { return text(kOwnMarker, 3); }
  int attribute_flags() const { return static_cast<int>(integer(kOwnMarker, 70, 0)); }
  bool is_invisible() const { return (attribute_flags() & 1) != 0; }
  bool is_constant() const { return (attribute_flags() & 2) != 0; }
  int vertical_mode() const override { return static_cast<int>(integer(kOwnMarker, 74, 0)); }
};

class Attribute : public Text {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbAttribute";
  std::string tag() const { return text(kOwnMarker, 2); }
  int attribute_flags() const { return static_cast<int>(integer(kOwnMarker, 70, 0)); }
  bool is_invisible() const { return (attribute_flags() & 1) != 0; }
  int vertical_mode() const override { return static_cast<int>(integer(kOwnMarker, 74, 0)); }
};

class MText : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  static constexpr std::string_view kMarker = "AcDbMText";
  Point3d location() const { return point(kMarker, 10); }
  double text_height() const { return real(kMarker, 40); }
  double width() const { return real(kMarker, 41); }
  // The text with its formatting codes: every group 3 then the group 1.
  std::string contents() const;
  void set_contents(std::string_view contents);
  // From the direction vector (group 11) when there is one, else group 50 (degrees).
  double rotation() const;
  int attachment() const { return static_cast<int>(integer(kMarker, 71, 1)); }
  std::string text_style_name() const { return text(kMarker, 7, "Standard"); }
  ObjectId text_style() const;
  double line_spacing_factor() const { return real(kMarker, 44, 1.0); }
  int line_spacing_style() const { return static_cast<int>(integer(kMarker, 73, 1)); }
  // The size the text had when it was last laid out, as stored (groups 42 and 43); never
  // computed here, so that it does not depend on this host's fonts.
  double actual_width() const { return real(kMarker, 42, 0.0); }
  double actual_height() const { return real(kMarker, 43, 0.0); }
};

}  // namespace platform::cad

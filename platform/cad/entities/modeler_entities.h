// Entity kinds whose geometry this host keeps only as data: ACIS bodies (3DSOLID, REGION,
// BODY), subdivision meshes and proxy entities. Two of a kind are the same when their data
// is (has_same_data); what can be read of their geometry gives their extents, so that a
// view can be zoomed to them.
#pragma once

#include <string_view>
#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

// The (data) tags of `marker`'s spans in `a` and `b` are the same, code by code and text by
// text, leaving out the groups `skipped` names.
bool same_subclass_tags(const DbObject& a, const DbObject& b, std::string_view marker,
                        bool (*skipped)(int code) = nullptr);

// 3DSOLID, REGION and BODY (AcDbModelerGeometry): the body in ACIS text form (SAT), written
// into groups 1 and 3 in AutoCAD's character code. No grips; the box is that of the body's
// points (its "point" records), placed by the body's transform (acis_text.h).
class ModelerGeometry : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbModelerGeometry";
  std::optional<Extents3d> geom_extents() const override;
  bool has_same_data(const Entity& other) const override;
  // The ACIS text, decoded, its lines joined by line ends.
  std::string sat_text() const;
};

class Solid3d : public ModelerGeometry {};
class Region : public ModelerGeometry {};
class Body : public ModelerGeometry {};

// MESH (AcDbSubDMesh): vertex count 92 and the vertices (10), then faces (93, 90),
// edges (94, 90) and creases (95, 140). The vertices are its grips; the rest is data.
class SubDMesh : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbSubDMesh";
  std::vector<Point3d> grip_points() const override;
  bool has_same_data(const Entity& other) const override;
  Result<void> transform_by(const Placement& placement) override;
};

// ACAD_PROXY_ENTITY (AcDbProxyEntity): an entity of an application that is not loaded,
// kept as its class numbers, its picture (graphics bytes, 92 then 310) and its data (93 then
// 310). No grips; the box is that of its picture's extents or primitives.
class ProxyEntity : public Entity {
 public:
  static constexpr std::string_view kMarker = "AcDbProxyEntity";
  std::optional<Extents3d> geom_extents() const override;
  bool has_same_data(const Entity& other) const override;
  // The picture's bytes, from its hexadecimal chunks.
  std::string graphics() const;
};

}  // namespace platform::cad

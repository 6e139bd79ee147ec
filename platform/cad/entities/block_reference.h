// Block references (INSERT) with their attributes, and the subclasses multiple insert
// (an INSERT with the AcDbMInsertBlock subclass) and table (ACAD_TABLE).
#pragma once

#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

// A forward declaration is enough here, since the header handles just pointers to it; code that
// uses the attributes needs text_entities.h.
class Attribute;

class BlockReference : public Entity {
 public:
  Result<void> transform_by(const Placement& placement) override;
  std::vector<Point3d> grip_points() const override;
  std::optional<Extents3d> geom_extents() const override;
  Result<void> prepare_append(Database& db, ObjectId block) override;
  std::optional<std::string> inserted_block_name() const override { return block_name(); }
  static constexpr std::string_view kMarker = "AcDbBlockReference";
  std::string block_name() const { return text(data_marker(), 2); }
  ObjectId block_table_record() const;
  Point3d position() const { return point(data_marker(), 10); }
  void set_position(const Point3d& p) { set_point(data_marker(), 10, p); }
  Scale3d scale_factors() const;
  double rotation() const;
  // The ATTRIB sub-entities in order.
  std::vector<Attribute*> attributes() const;

 protected:
  // The subclass whose tags hold the insert's name, position, scale and rotation. The accessors
  // above read through it, so a subclass that stores these elsewhere overrides this one method.
  virtual std::string_view data_marker() const { return kMarker; }
};

class MInsertBlock : public BlockReference {
 public:
  Result<void> transform_by(const Placement& placement) override;
  static constexpr std::string_view kOwnMarker = "AcDbMInsertBlock";
  // An absent count reads as 1, so an insert that gives neither count is a grid of one column and
  // one row.
  int columns() const { return static_cast<int>(integer(kOwnMarker, 70, 1)); }
  int rows() const { return static_cast<int>(integer(kOwnMarker, 71, 1)); }
  double column_spacing() const { return real(kOwnMarker, 44); }
  double row_spacing() const { return real(kOwnMarker, 45); }

 protected:
  // Sends the inherited accessors, set_position included, to the AcDbMInsertBlock tags.
  std::string_view data_marker() const override { return kOwnMarker; }
};

// Leaves data_marker alone: the insert's data is read from AcDbBlockReference and just the table's
// own counts from AcDbTable.
class Table : public BlockReference {
 public:
  static constexpr std::string_view kOwnMarker = "AcDbTable";
  int num_rows() const { return static_cast<int>(integer(kOwnMarker, 91, 0)); }
  int num_columns() const { return static_cast<int>(integer(kOwnMarker, 92, 0)); }
};

}  // namespace platform::cad

// An entity whose record name this host does not model: the surfaces (EXTRUDEDSURFACE,
// LOFTEDSURFACE, NURBSURFACE, PLANESURFACE, REVOLVEDSURFACE, SWEPTSURFACE), LIGHT, SECTION
// and the entities other applications save under their own names. Like every object it
// keeps its tags as read; what it adds is a reading of its own tags, so that two of them
// can be compared, and a box, so that a view can be zoomed to it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/cad/entities/entity.h"

namespace platform::cad {

class UnmodelledEntity : public Entity {
 public:
  // One of its own tags, or a point: an x of groups 10 to 18 with the y (code + 10) and z
  // (code + 20) that follow it. A value views the tags: it is valid until they change.
  struct Value {
    int code = 0;
    bool is_point = false;
    Point3d point;          // a point's
    std::string_view text;  // every other tag's value as written
  };
  // Its own tags, in order: those after its AcDbEntity subclass up to its xdata (subclass
  // markers included, since they name what the tags mean).
  std::vector<Value> own_values() const;
  // Two values of the same code hold the same: texts, integers and handles as written,
  // reals by their value (or their bits, so that a NaN equals itself); points exactly
  // (comparers that take a tolerance compare them themselves).
  static bool same_value(const Value& a, const Value& b);

  // The box of its ACIS body when it carries one (the surfaces, in AcDbModelerGeometry),
  // else of the points its own tags hold; nullopt when it has neither. A point group of a
  // kind unknown here may hold a direction rather than a place: the box then holds that
  // too, which still contains the entity.
  std::optional<Extents3d> geom_extents() const override;
  // The same record name and the same own values.
  bool has_same_data(const Entity& other) const override;
};

}  // namespace platform::cad

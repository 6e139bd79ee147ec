// Entities: the common properties every drawing entity has (group codes of AcDbEntity) and
// the sub-entities that follow some kinds in a file (an INSERT's ATTRIBs, a POLYLINE's
// VERTEXes, closed by a SEQEND).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cad/db/color.h"
#include "platform/cad/db/db_object.h"
#include "platform/cad/entities/placement.h"
#include "platform/result.h"

namespace platform::cad {

class Database;

// Lineweights are hundredths of a millimetre; these three are special.
inline constexpr int kLineWeightByLayer = -1;
inline constexpr int kLineWeightByBlock = -2;
inline constexpr int kLineWeightDefault = -3;

class Entity : public DbObject {
 public:
  std::string layer() const { return text(kAcDbEntity, 8, "0"); }
  void set_layer(std::string_view name) { set_value(kAcDbEntity, 8, std::string(name)); }
  // "BYLAYER" when the entity names none.
  std::string linetype() const { return text(kAcDbEntity, 6, "BYLAYER"); }
  void set_linetype(std::string_view name) { set_value(kAcDbEntity, 6, std::string(name)); }
  double linetype_scale() const { return real(kAcDbEntity, 48, 1.0); }
  void set_linetype_scale(double scale) { set_real(kAcDbEntity, 48, scale); }
  int line_weight() const {
    return static_cast<int>(integer(kAcDbEntity, 370, kLineWeightByLayer));
  }
  void set_line_weight(int weight) { set_integer(kAcDbEntity, 370, weight); }
  Color color() const;
  void set_color(const Color& color);
  bool is_visible() const { return integer(kAcDbEntity, 60, 0) == 0; }
  void set_visible(bool visible) { set_integer(kAcDbEntity, 60, visible ? 0 : 1); }
  bool is_in_paper_space() const { return integer(kAcDbEntity, 67, 0) == 1; }
  // The grip points, in the order AutoCAD offers them; none for kinds this host does not
  // model (proxies and unknown records have none either).
  virtual std::vector<Point3d> grip_points() const { return {}; }
  // The box around the entity in world coordinates; nullopt when it has none (a
  // construction line or ray is endless) or this host cannot tell. Texts are boxed by an
  // estimate from height, width factor and character count, as no fonts are measured here.
  virtual std::optional<Extents3d> geom_extents() const;
  // Whether what this host keeps of the entity only as data (an ACIS body, a mesh's faces,
  // a proxy's or an OLE object's bytes) is the same in `other`, an entity of the same
  // class; true for kinds whose geometry is all in their grip points.
  virtual bool has_same_data(const Entity& other) const;
  // Moves the geometry by `placement` (block references apply theirs so), leaving every
  // other tag as it is. kStatusInvalidInput for a non-uniform scale where the kind cannot
  // take one (circles, arcs, texts: it would make another kind), kStatusWrongObjectType
  // for kinds this host cannot move yet.
  virtual Result<void> transform_by(const Placement& placement);
  // What the kind checks or settles as Database::append_entity puts it into `block`, a
  // block record of `db`, before it gets its handle (append_checks.cpp): a block reference
  // refuses a block that would insert itself, a dimension moved while it was in no database
  // places its picture. Nothing for other kinds.
  virtual Result<void> prepare_append(Database& db, ObjectId block);
  // The name of the block the entity inserts: a block reference's; none for other kinds.
  virtual std::optional<std::string> inserted_block_name() const { return std::nullopt; }
  // Colours the entity; with `do_sub_entities` an INSERT's attributes (and a POLYLINE's
  // vertices) get the colour too.
  void set_color(const Color& color, bool do_sub_entities);

  // ATTRIBs or VERTEXes that follow this entity in the file, in order, and their SEQEND.
  const std::vector<ObjectId>& sub_entities() const;
  ObjectId seqend() const { return followers_ ? followers_->seqend : ObjectId{}; }
  void add_sub_entity(ObjectId id) { followers().sub_entities.push_back(id); }
  void set_seqend(ObjectId id) { followers().seqend = id; }

  // Sub-entities of an entity not yet in a database (an INSERT's attributes); appending the
  // entity appends them after it, closed by a SEQEND.
  void add_pending_sub_entity(std::unique_ptr<Entity> sub) {
    followers().pending.push_back(std::move(sub));
  }
  std::vector<std::unique_ptr<Entity>> take_pending_sub_entities() {
    return followers_ ? std::move(followers_->pending) : std::vector<std::unique_ptr<Entity>>{};
  }

 private:
  // Only INSERTs with attributes and POLYLINEs have followers: most entities of a large
  // drawing hold none, and a pointer is all they pay.
  struct Followers {
    std::vector<ObjectId> sub_entities;
    ObjectId seqend;
    std::vector<std::unique_ptr<Entity>> pending;
  };
  Followers& followers() {
    if (!followers_)
      followers_ = std::make_unique<Followers>();
    return *followers_;
  }

  std::unique_ptr<Followers> followers_;
};

}  // namespace platform::cad

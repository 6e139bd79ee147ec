#include "platform/cad/db/object_factory.h"

#include <functional>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/cad/db/objects.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/frame_entities.h"
#include "platform/cad/entities/modeler_entities.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/outline_entities.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/entities/unmodelled_entity.h"

namespace platform::cad {

namespace {

// Where a new object's memory comes from: the heap, or a tag store whose database owns it.
struct Room {
  TagStore* store = nullptr;
};

using Maker = DbObject* (*)(Room);

template <class T>
DbObject* make(Room room) {
  if (room.store == nullptr)
    return new T();
  DbObject* made = new (room.store->allocate(sizeof(T), alignof(T))) T();
  made->set_in_store();
  return made;
}

// The tags of a record, owned or stored, as the factory looks at them.
class TagsSeen {
 public:
  explicit TagsSeen(const std::vector<dxf::Tag>& tags) : owned_(tags.data()), count_(tags.size()) {}
  TagsSeen(const StoredTag* tags, size_t count) : stored_(tags), count_(count) {}
  size_t size() const { return count_; }
  int code(size_t i) const { return owned_ != nullptr ? owned_[i].code : stored_[i].code; }
  std::string_view value(size_t i) const {
    return owned_ != nullptr ? std::string_view(owned_[i].value) : stored_[i].value();
  }

 private:
  const dxf::Tag* owned_ = nullptr;
  const StoredTag* stored_ = nullptr;
  size_t count_ = 0;
};

bool has_marker(const TagsSeen& tags, std::string_view marker) {
  for (size_t i = 0; i < tags.size(); ++i) {
    int code = tags.code(i);
    if (code == 100 && tags.value(i) == marker)
      return true;
    if (code == 1001)
      break;
  }
  return false;
}

DbObject* make_dimension(const TagsSeen& tags, Room room) {
  // The subclass markers name the kind; a rotated dimension also carries the aligned one.
  if (has_marker(tags, "AcDbRotatedDimension"))
    return make<RotatedDimension>(room);
  if (has_marker(tags, AlignedDimension::kOwnMarker))
    return make<AlignedDimension>(room);
  if (has_marker(tags, TwoLineAngularDimension::kOwnMarker))
    return make<TwoLineAngularDimension>(room);
  if (has_marker(tags, ThreePointAngularDimension::kOwnMarker)) {
    return make<ThreePointAngularDimension>(room);
  }
  if (has_marker(tags, DiametricDimension::kOwnMarker))
    return make<DiametricDimension>(room);
  if (has_marker(tags, RadialDimension::kOwnMarker))
    return make<RadialDimension>(room);
  if (has_marker(tags, OrdinateDimension::kOwnMarker))
    return make<OrdinateDimension>(room);
  return make<Dimension>(room);  // a dimension of no known kind keeps its tags
}

const std::unordered_map<std::string_view, Maker>& entity_makers() {
  static const std::unordered_map<std::string_view, Maker> makers = {
      {"LINE", &make<Line>},
      {"CIRCLE", &make<Circle>},
      {"ARC", &make<Arc>},
      {"ELLIPSE", &make<Ellipse>},
      {"LWPOLYLINE", &make<Polyline>},
      {"VERTEX", &make<Vertex>},
      {"SPLINE", &make<Spline>},
      {"XLINE", &make<Xline>},
      {"RAY", &make<Ray>},
      {"LEADER", &make<Leader>},
      {"TEXT", &make<Text>},
      {"ATTDEF", &make<AttributeDefinition>},
      {"ATTRIB", &make<Attribute>},
      {"MTEXT", &make<MText>},
      {"ACAD_TABLE", &make<Table>},
      {"ARC_DIMENSION", &make<ArcDimension>},
      {"LARGE_RADIAL_DIMENSION", &make<RadialDimensionLarge>},
      {"HATCH", &make<Hatch>},
      {"POINT", &make<PointEntity>},
      {"SOLID", &make<Solid>},
      {"TRACE", &make<Trace>},
      {"3DFACE", &make<Face>},
      {"MLINE", &make<Mline>},
      {"VIEWPORT", &make<Viewport>},
      {"IMAGE", &make<RasterImage>},
      {"WIPEOUT", &make<Wipeout>},
      {"MULTILEADER", &make<MLeader>},
      {"TOLERANCE", &make<FeatureControlFrame>},
      {"SHAPE", &make<Shape>},
      {"OLE2FRAME", &make<Ole2Frame>},
      {"PDFUNDERLAY", &make<UnderlayReference>},
      {"DWFUNDERLAY", &make<UnderlayReference>},
      {"DGNUNDERLAY", &make<UnderlayReference>},
      {"HELIX", &make<Helix>},
      {"3DSOLID", &make<Solid3d>},
      {"REGION", &make<Region>},
      {"BODY", &make<Body>},
      {"MESH", &make<SubDMesh>},
      {"ACAD_PROXY_ENTITY", &make<ProxyEntity>},
      {"BLOCK", &make<BlockBegin>},
      {"ENDBLK", &make<BlockEnd>},
      {"SEQEND", &make<Entity>},  // the end of a sequence: nothing of its own
  };
  return makers;
}

const std::unordered_map<std::string_view, Maker>& record_makers() {
  static const std::unordered_map<std::string_view, Maker> makers = {
      {"LAYER", &make<LayerTableRecord>},
      {"STYLE", &make<TextStyleTableRecord>},
      {"LTYPE", &make<LinetypeTableRecord>},
      {"BLOCK_RECORD", &make<BlockTableRecord>},
  };
  return makers;
}

const std::unordered_map<std::string_view, Maker>& object_makers() {
  static const std::unordered_map<std::string_view, Maker> makers = {
      {"DICTIONARY", &make<Dictionary>},     {"ACDBDICTIONARYWDFLT", &make<DictionaryWithDefault>},
      {"XRECORD", &make<Xrecord>},           {"LAYOUT", &make<Layout>},
      {"PLOTSETTINGS", &make<PlotSettings>},
  };
  return makers;
}

DbObject* create_object_of(RecordPlace place, std::string_view dxf_name, const TagsSeen& tags,
                           Room room) {
  switch (place) {
    case RecordPlace::kTableHead:
      return make<SymbolTable>(room);
    case RecordPlace::kTableRecord: {
      auto found = record_makers().find(dxf_name);
      return found != record_makers().end() ? found->second(room) : make<SymbolTableRecord>(room);
    }
    case RecordPlace::kEntity: {
      if (dxf_name == "DIMENSION")
        return make_dimension(tags, room);
      if (dxf_name == "INSERT") {
        return has_marker(tags, MInsertBlock::kOwnMarker) ? make<MInsertBlock>(room)
                                                          : make<BlockReference>(room);
      }
      if (dxf_name == "POLYLINE") {
        if (has_marker(tags, Polyline2d::kMarker))
          return make<Polyline2d>(room);
        if (has_marker(tags, Polyline3d::kMarker))
          return make<Polyline3d>(room);
        return make<PolylineMesh>(room);
      }
      auto found = entity_makers().find(dxf_name);
      return found != entity_makers().end() ? found->second(room) : make<UnmodelledEntity>(room);
    }
    case RecordPlace::kObject: {
      auto found = object_makers().find(dxf_name);
      return found != object_makers().end() ? found->second(room) : make<DbObject>(room);
    }
  }
  return make<DbObject>(room);
}

}  // namespace

std::unique_ptr<DbObject> create_object(RecordPlace place, std::string_view dxf_name,
                                        const std::vector<dxf::Tag>& tags) {
  return std::unique_ptr<DbObject>(create_object_of(place, dxf_name, TagsSeen(tags), Room{}));
}

DbObject* create_object_in(TagStore& store, RecordPlace place, std::string_view dxf_name,
                           const StoredTag* tags, size_t count) {
  return create_object_of(place, dxf_name, TagsSeen(tags, count), Room{&store});
}

std::unique_ptr<Entity> new_entity(std::string_view dxf_name, std::vector<dxf::Tag> tags) {
  std::unique_ptr<DbObject> object = create_object(RecordPlace::kEntity, dxf_name, tags);
  std::unique_ptr<Entity> entity(static_cast<Entity*>(object.release()));
  entity->attach(ObjectId{}, Handle{}, std::string(dxf_name));
  entity->mutable_tags() = std::move(tags);
  return entity;
}

}  // namespace platform::cad

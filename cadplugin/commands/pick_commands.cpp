#include "cadplugin/commands/pick_commands.h"

#include <string>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_picks.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/placement.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"

namespace cad = platform::cad;

namespace {

constexpr const char* kPickPrompt = "\n==请选择实体：";
constexpr const char* kPickLayerPrompt = "\n==请选择层所在实体：";
constexpr const char* kAskBase = "\n==选择基点的位置：";
constexpr const char* kAskPlace = "\n==选择放置的位置：";
constexpr int kGrayColor = 9;

cad::Database* PickDatabase(cad::Host& host) {
  cad::Document* document = host.documents().current();
  return document == nullptr ? nullptr : &document->database();
}

// Prints the command's title and picks: the drawing and the picked chain, outermost
// reference first and the entity last; null when nothing was picked.
cad::Database* StartPick(cad::Host& host, const char* title, const char* prompt,
                         std::vector<cad::ObjectId>* chain) {
  host.print(title);
  cad::Database* db = PickDatabase(host);
  if (db == nullptr || !PickNestedEntity(host, prompt, chain) || chain->empty())
    return nullptr;
  return db;
}

std::string LayerOf(cad::Database& db, cad::ObjectId id) {
  auto* entity = db.object_as<cad::Entity>(id);
  return entity == nullptr ? std::string() : entity->layer();
}

// The layer a copy goes to: the plain name after the last "|", made like the full-named
// layer when the drawing lacks it.
std::string TargetLayer(cad::Host& host, const std::string& full) {
  const size_t bar = full.rfind('|');
  const std::string plain = bar == std::string::npos ? full : full.substr(bar + 1);
  // The source is the picked entity's own layer, so only a drawing that refuses a new layer
  // fails here; the copies take the name all the same.
  (void)GetOrCreateLayerLike(host, plain, full);
  return plain;
}

// A point asked again after an input error; false for Enter and for a cancel (*cancelled).
bool AskPoint(cad::Editor& editor, const char* prompt, cad::Point3d* point, bool* cancelled) {
  for (;;) {
    const int status = editor.get_point(nullptr, prompt, point);
    if (status == cad::kRtNorm)
      return true;
    if (status == cad::kRtNone)
      return false;
    if (status != cad::kRtError) {
      *cancelled = true;
      return false;
    }
  }
}

// The move from the base point to the place point; none when either is not given. False
// on a cancel.
bool AskDisplacement(cad::Editor& editor, cad::Vector3d* move) {
  bool cancelled = false;
  cad::Point3d base, place;
  *move = {};
  if (!AskPoint(editor, kAskBase, &base, &cancelled))
    return !cancelled;
  if (!AskPoint(editor, kAskPlace, &place, &cancelled))
    return !cancelled;
  *move = {place.x - base.x, place.y - base.y, place.z - base.z};
  return true;
}

cad::Placement Translation(const cad::Vector3d& move) {
  cad::Placement placement;
  placement.position = {move.x, move.y, move.z};
  return placement;
}

bool AppendCopy(cad::Host& host, std::unique_ptr<cad::Entity> copy, const std::string& layer) {
  copy->set_layer(layer);
  return AppendToCurrentSpace(host, nullptr, std::move(copy)).ok();
}

}  // namespace

void OffPickedLayer(CAcorelModule& module) {
  cad::Host& host = module.host;
  std::vector<cad::ObjectId> chain;
  cad::Database* db = StartPick(host, "\n===单选关闭图层===", kPickPrompt, &chain);
  if (db == nullptr)
    return;
  const std::string layer = LayerOf(*db, chain.back());
  if (layer.empty())
    return;
  host.print("\n==关闭选中实体所在图层：【" + layer + "】完成==\n");
  SetWorkingLayerOn(host, layer, false);
}

void GrayPickedReference(CAcorelModule& module) {
  cad::Host& host = module.host;
  std::vector<cad::ObjectId> chain;
  cad::Database* db = StartPick(host, "\n===灰化外部参照===", kPickPrompt, &chain);
  if (db == nullptr)
    return;
  auto* outer = db->object_as<cad::BlockReference>(chain.front());
  const std::string name = outer == nullptr ? std::string() : outer->block_name();
  if (name.empty())
    return;
  SetMatchingLayersColor(host, name + "|", kGrayColor);
  ExecuteCadCommand(host, "REGEN ");
  host.print("\n==灰化外部参照完成==\n");
}

void GrayPickedLayer(CAcorelModule& module) {
  cad::Host& host = module.host;
  std::vector<cad::ObjectId> chain;
  cad::Database* db = StartPick(host, "\n===灰化参照图层===", kPickPrompt, &chain);
  if (db == nullptr)
    return;
  const std::string layer = LayerOf(*db, chain.back());
  if (layer.empty())
    return;
  SetLayerColorIndex(host, layer, kGrayColor);
  ExecuteCadCommand(host, "REGEN ");
  host.print("\n==灰化参照图层：【" + layer + "】完成==\n");
}

void CopyPickedEntity(CAcorelModule& module) {
  cad::Host& host = module.host;
  host.print("\n===克隆参照实体===");
  cad::Database* db = PickDatabase(host);
  if (db == nullptr)
    return;
  // The pick with the placements of the references that hold the entity: the copy takes
  // all of them (move, turn and scale, nested ones too), so it lands where it is shown.
  cad::NestedPick pick;
  cad::Point3d at;
  if (host.editor().nested_entity_select(kPickPrompt, &pick, &at) != cad::kRtNorm)
    return;
  auto* entity = db->object_as<cad::Entity>(pick.entity);
  if (entity == nullptr)
    return;
  cad::Vector3d move;
  if (!AskDisplacement(host.editor(), &move))
    return;
  const std::string layer = TargetLayer(host, entity->layer());
  std::unique_ptr<cad::Entity> copy = cad::clone_entity(*entity);
  for (const cad::Placement& placement : pick.placements) {
    if (!copy->transform_by(placement).ok())
      return;
  }
  if (!copy->transform_by(Translation(move)).ok() || !AppendCopy(host, std::move(copy), layer))
    return;
  ExecuteCadCommand(host, "REGEN ");
  host.print("\n==克隆参照实体完成==\n");
}

void CopyPickedLayerEntities(CAcorelModule& module) {
  cad::Host& host = module.host;
  std::vector<cad::ObjectId> chain;
  cad::Database* db = StartPick(host, "\n===克隆参照层所有实体===", kPickLayerPrompt, &chain);
  if (db == nullptr)
    return;
  cad::Vector3d move;
  if (!AskDisplacement(host.editor(), &move))
    return;
  const std::string full = LayerOf(*db, chain.back());
  const std::string layer = TargetLayer(host, full);
  auto* outer = db->object_as<cad::BlockReference>(chain.front());
  if (outer == nullptr) {
    host.print("\n==当前选中的实体不是参照文件中的实体==\n");
    return;
  }
  platform::Result<std::vector<std::unique_ptr<cad::Entity>>> pieces = cad::explode(*outer);
  if (!pieces.ok())
    return;
  std::vector<std::unique_ptr<cad::Entity>> kept;
  for (std::unique_ptr<cad::Entity>& piece : pieces.value()) {
    if (piece->layer() == full)
      kept.push_back(std::move(piece));
  }
  host.print("\n==准备开始克隆[" + full + "]层上的所有实体[" + std::to_string(kept.size()) +
             "]...\n");
  for (std::unique_ptr<cad::Entity>& piece : kept) {
    if (!piece->transform_by(Translation(move)).ok())
      continue;
    (void)AppendCopy(host, std::move(piece), layer);  // left out, as a piece that cannot move
  }
  ExecuteCadCommand(host, "REGEN ");
  host.print("\n==克隆参照层所有实体完成==\n");
}

void CmdCADOffLayer() {
  if (CAcorelModule* module = Acorel())
    OffPickedLayer(*module);
}
void CmdCADGrayRef() {
  if (CAcorelModule* module = Acorel())
    GrayPickedReference(*module);
}
void CmdCADGrayLayer() {
  if (CAcorelModule* module = Acorel())
    GrayPickedLayer(*module);
}
void CmdCADGlostEnt() {
  if (CAcorelModule* module = Acorel())
    CopyPickedEntity(*module);
}
void CmdCADGlostLayerEnts() {
  if (CAcorelModule* module = Acorel())
    CopyPickedLayerEntities(*module);
}

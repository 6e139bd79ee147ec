// Reading the two drawings into side databases and filing their visible model-space
// entities and their text styles.
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compare/engine/compare_engine.h"
#include "compare/engine/compare_host.h"
#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/text/format.h"

namespace cad = platform::cad;

namespace {

// The meter shown while a drawing is read; it is not advanced.
constexpr int kReadMeterMax = 10;

constexpr int kLayerCode = 8;

std::string ReadFailureReason(const platform::Error& error, const std::string& path) {
  if (error.code == cad::kStatusNewerDrawingFormat)
    return "文件为高版本AutoCAD.";
  if (error.code == cad::kStatusFileNotFound)
    return "文件不存在.";
  // Formats this host does not read: its own reason says which and why.
  // The path is printed before it already.
  if (error.code == cad::kStatusBinaryDwg || error.code == cad::kStatusOlderDrawingFormat) {
    std::string_view reason = error.message;
    if (reason.starts_with(path + ": "))
      reason.remove_prefix(path.size() + 2);
    return std::string(reason) + ".";
  }
  return "未知错误.";
}

// The entity's layer tag, as DbObject::find(kAcDbEntity, 8) finds it: the first 8 in a
// subclass AcDbEntity, before the xdata. Walked here rather than looked up, since the lookup
// first indexes all the entity's tags, and most entities are never read again once they
// are found unchanged.
std::optional<std::string_view> LayerName(const cad::Entity& entity) {
  constexpr int kSubclassCode = 100;
  constexpr int kXdataCode = 1001;
  bool inEntity = false;
  for (size_t i = 0; i < entity.tag_count(); ++i) {
    const int code = entity.tag_code(i);
    if (code == kXdataCode)
      break;
    if (code == kSubclassCode)
      inEntity = entity.tag_value(i) == cad::kAcDbEntity;
    else if (inEntity && code == kLayerCode)
      return entity.tag_value(i);
  }
  return std::nullopt;
}

// Whether an entity's layer is off or frozen, found once per layer name: drawings hold far
// more entities than layers, and a layer is found by a scan of the layer table.
class HiddenLayers {
 public:
  explicit HiddenLayers(const cad::Database& db) : db_(db) {}

  bool Hides(const cad::Entity& entity) {
    std::string_view name = LayerName(entity).value_or(kDefaultLayer);
    if (last_ == nullptr || last_->first != name) {
      auto [it, added] = byName_.try_emplace(std::string(name), false);
      if (added) {
        const cad::LayerTableRecord* layer = db_.layer(name);
        // An entity whose layer cannot be found stays in the comparison.
        it->second = layer != nullptr && (layer->is_off() || layer->is_frozen());
      }
      last_ = &*it;
    }
    return last_->second;
  }

 private:
  static constexpr std::string_view kDefaultLayer = "0";  // an entity that names none

  const cad::Database& db_;
  std::unordered_map<std::string, bool> byName_;
  const std::pair<const std::string, bool>* last_ = nullptr;  // the layer asked last
};

// The kind of each class met, found by the class tests once per class: an entity's kind
// depends on its class alone.
class KindsByClass {
 public:
  int KindOf(const cad::Entity* entity) {
    const std::type_info* type = &typeid(*entity);
    for (const auto& [known, kind] : kinds_) {
      if (known == type)
        return kind;
    }
    int kind = GetEntityKind(entity);
    kinds_.emplace_back(type, kind);
    return kind;
  }

 private:
  std::vector<std::pair<const std::type_info*, int>> kinds_;
};

}  // namespace

int CCompareEngine::ReadDrawings() {
  m_host.SetProgressMeter("正在读取文件1", 0, kReadMeterMax);
  int read1 = ReadDrawing(1);
  m_host.RestoreStatusBar();
  if (!read1)
    return 0;
  m_host.SetProgressMeter("正在读取文件2", 0, kReadMeterMax);
  int read2 = ReadDrawing(2);
  m_host.RestoreStatusBar();
  if (!read2) {
    // Nothing may point into drawing 1's database once it is gone.
    DropFiled(1);
    m_pDb1.reset();
    return 0;
  }
  return 1;
}

int CCompareEngine::ReadDrawing(int nDrawing) {
  const bool first = nDrawing == 1;
  std::unique_ptr<cad::Database>& slot = first ? m_pDb1 : m_pDb2;
  const std::string& path = first ? m_strPath1 : m_strPath2;
  DropFiled(first ? 1 : 2);
  slot = std::make_unique<cad::Database>();

  platform::Result<void> read = slot->read_dxf_file(path, cad::ShareMode::kDenyNo);
  if (!read.ok()) {
    slot.reset();
    const char* format =
        first ? "\n***文件[%s]打不开，错误信息：%s\n" : "\n***文件[%s]打开错误：%s\n";
    m_host.Print(platform::text::format(format, path.c_str(),
                                        ReadFailureReason(read.error(), path).c_str()));
    return 0;
  }
  cad::Database& db = *slot;
  const cad::SymbolTable* styles = db.text_style_table();
  if (db.block_table() == nullptr || styles == nullptr) {
    slot.reset();
    return 0;
  }
  if (first) {
    ProgressTotal = 0;
    ProgressPos = 0;
  }
  const cad::BlockTableRecord* modelSpace = db.model_space();
  if (modelSpace == nullptr)
    return 0;  // the database stays until the next reset

  HiddenLayers hiddenLayers(db);
  KindsByClass kinds;
  for (cad::ObjectId id : modelSpace->live_entities()) {
    platform::Result<cad::Entity*> opened = db.open<cad::Entity>(id, cad::OpenMode::kForRead);
    if (!opened.ok())
      continue;
    const cad::Entity* entity = opened.value();
    if (hiddenLayers.Hides(*entity)) {
      // Closing fails only for an object that is not open, and then nothing is left to close.
      (void)db.close(id);
      continue;
    }
    if (first)
      ++ProgressTotal;
    DiffEntityRecord record{entity, kinds.KindOf(entity)};
    m_buckets[static_cast<size_t>(BucketOfKind(record.m_nType))].AddRecord(entity->handle().text(),
                                                                           record, nDrawing);
  }
  // Filed: each bucket's records are sorted by handle text once, now.
  for (EntityTypeBucket& bucket : m_buckets)
    (first ? bucket.m_records1 : bucket.m_records2).Sorted();
  // The comparison advances the meter once per drawing-1 record and once per pair.
  if (first)
    ProgressTotal *= 2;

  StyleMap& styleMap = first ? m_styles1 : m_styles2;
  for (cad::ObjectId id : styles->records()) {
    platform::Result<cad::TextStyleTableRecord*> style =
        db.open<cad::TextStyleTableRecord>(id, cad::OpenMode::kForRead);
    if (style.ok() && !styleMap.emplace(style.value()->handle().text(), style.value()).second)
      CloseStyle(style.value());
  }
  return 1;
}

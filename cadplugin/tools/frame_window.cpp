#include "cadplugin/tools/frame_window.h"

#include <cstdio>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/host/selection.h"
#include "platform/cad/refs/block_insert.h"

namespace cad = platform::cad;

namespace {

constexpr const char* kProxyEntity = "ACAD_PROXY_ENTITY";

std::string Format(const char* pattern, const std::string& value) {
  const int size = std::snprintf(nullptr, 0, pattern, value.c_str());
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, value.c_str());
  return out;
}

}  // namespace

bool IsAllDigits(std::string_view strText) {
  return strText.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::vector<CRbPoint>> PointsToRbChain(const std::vector<cad::Point3d>& points) {
  if (points.empty())
    return std::nullopt;
  // Already in user coordinates: unlike PointArrayToRbChain, nothing is converted.
  std::vector<CRbPoint> chain;
  chain.reserve(points.size());
  for (const cad::Point3d& point : points)
    chain.push_back({kRbPoint3d, point});
  return chain;
}

int CollectTextsInWindow(cad::Host& host, const std::string& strLabel, const cad::Point3d& ptA,
                         const cad::Point3d& ptB, const cad::Point3d& ptC, const cad::Point3d& ptD,
                         std::string* pOut) {
  pOut->clear();
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return 0;
  const cad::Database& db = document->database();
  const std::optional<std::vector<CRbPoint>> chain = PointsToRbChain({ptA, ptB, ptC, ptD});
  if (!chain)
    return 0;
  std::vector<cad::Point3d> polygon;
  for (const CRbPoint& link : *chain)
    polygon.push_back(link.point);
  const cad::Filter texts{{-4, "<OR"}, {0, "TEXT"}, {0, "MTEXT"}, {-4, "OR>"}};
  const std::vector<cad::ObjectId> found =
      cad::select_entities(db, cad::SelectMode::kWindowPolygon, polygon, texts);
  if (found.empty())
    return 0;
  struct Listed {
    double y;
    std::string text;
  };
  std::vector<Listed> listed;
  for (cad::ObjectId id : found) {
    Listed entry;
    if (const auto* text = db.object_as<cad::Text>(id)) {
      entry = {text->position().y, text->text_string()};
    } else if (const auto* mtext = db.object_as<cad::MText>(id)) {
      entry = {mtext->location().y, mtext->contents()};
    } else {
      continue;
    }
    if (entry.text == strLabel)
      continue;
    // Highest first; a text level with one listed goes before it.
    auto at = listed.begin();
    while (at != listed.end() && at->y > entry.y)
      ++at;
    listed.insert(at, std::move(entry));
  }
  for (const Listed& entry : listed)
    pOut->append(entry.text);
  return 1;
}

bool WblockWindowToFile(cad::Host& host, const std::string& strDwgPath, const cad::Point3d& corner1,
                        const cad::Point3d& corner2, const std::filesystem::path& targetPath) {
  cad::DocumentManager& documents = host.documents();
  cad::Document* document = documents.find(strDwgPath);
  if (document == nullptr)
    document = documents.current();
  if (document == nullptr)
    return false;
  const cad::Database& db = document->database();
  if (!host.layouts().in_model_space(*document))
    return db.save_as(targetPath).ok();

  const double x1 = corner1.x, y1 = corner1.y, x2 = corner2.x, y2 = corner2.y;
  const std::vector<cad::Point3d> outline{
      {x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}};
  std::vector<cad::ObjectId> kept;
  for (cad::ObjectId id :
       cad::select_entities(db, cad::SelectMode::kCrossingPolygon, outline, {})) {
    const auto* entity = db.object_as<cad::Entity>(id);
    if (entity != nullptr && entity->dxf_name() != kProxyEntity)
      kept.push_back(id);
  }
  if (kept.empty())
    return false;
  platform::Result<std::unique_ptr<cad::Database>> written =
      cad::wblock(db, kept, {x1, y2, corner1.z});
  if (!written.ok()) {
    host.print(Format("\n\t生成文件错误：%s\n", targetPath.string()));
    return false;
  }
  host.print(Format("\n\t生成文件：%s", targetPath.string()));
  const platform::Result<void> saved = written.value()->save_as(targetPath);
  written.value().reset();
  if (!saved.ok()) {
    // An older frame drawing of that name, if any, is not this frame's.
    host.print(
        Format("\n\t生成文件错误：%s\n", targetPath.string() + "：" + saved.error().message));
    return false;
  }
  host.print("\n\t开始生成缩略图....\n");
  // Opened, saved and closed once in the host; a target that is not there fails quietly.
  cad::Document* active = documents.active();
  platform::Result<cad::Document*> opened = documents.open(targetPath);
  if (opened.ok()) {
    // A save that fails leaves the target as it was written above.
    (void)documents.save(opened.value());
    documents.close(opened.value());
  }
  if (active != nullptr && active != (opened.ok() ? opened.value() : nullptr))
    documents.activate(active);
  return true;
}

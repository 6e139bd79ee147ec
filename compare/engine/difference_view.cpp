// Showing the result lists in the opened drawings: highlighting, recolouring and the walk
// through the differences, each one printed and zoomed to.
#include <functional>

#include "compare/engine/compare_engine.h"
#include "compare/engine/compare_host.h"
#include "compare/engine/entity_dump.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"
#include "platform/text/format.h"

namespace cad = platform::cad;

namespace {

// Below this size in both directions an entity is zoomed to with the default window.
constexpr double kSmallEntityUnits = 0.1;

// Opens the entity of `handle` in `db` and runs `use` on it; an entity that cannot be
// opened (no such handle, a locked layer for write) is skipped without a word.
void WithEntity(const cad::Database& db, const std::string& handle, cad::OpenMode mode,
                const std::function<void(cad::Entity&)>& use) {
  platform::Result<cad::ObjectId> id = db.get_object_id(handle);
  if (!id.ok())
    return;
  // Another kind of object under the handle is refused as the wrong type.
  platform::Result<cad::Entity*> opened = db.open<cad::Entity>(id.value(), mode);
  if (!opened.ok())
    return;
  use(*opened.value());
  // Closing fails only for an object that is not open; this one was.
  (void)db.close(id.value());
}

void ColorList(const cad::Database& db, const std::vector<std::string>& handles,
               const cad::Color& color) {
  for (const std::string& handle : handles)
    WithEntity(db, handle, cad::OpenMode::kForWrite,
               [&](cad::Entity& entity) { entity.set_color(color, true); });
}

}  // namespace

int CCompareEngine::CurrentDrawings() const {
  const cad::Database* working = m_host.WorkingDatabase();
  if (working == nullptr)
    return 0;
  int drawings = 0;
  if (working == m_host.FindOpenDrawingDatabase(m_strPath1))
    drawings |= 1;
  if (working == m_host.FindOpenDrawingDatabase(m_strPath2))
    drawings |= 2;
  return drawings;
}

void CCompareEngine::MarkDifferences() {
  const int current = CurrentDrawings();
  const cad::Database* working = m_host.WorkingDatabase();
  auto mark = [&](const std::vector<std::string>& handles) {
    for (const std::string& handle : handles)
      WithEntity(*working, handle, cad::OpenMode::kForWrite,
                 [&](cad::Entity& entity) { m_host.Highlight(&entity); });
  };
  if (current & 1) {
    mark(m_onlyIn1);
    mark(m_changed);
  }
  if (current & 2) {
    mark(m_onlyIn2);
    mark(m_changed);
  }
}

void CCompareEngine::ApplyColors() {
  const int current = CurrentDrawings();
  const cad::Database* working = m_host.WorkingDatabase();
  for (int k = 1; k <= 2; ++k) {
    if (!(current & k))
      continue;
    if (const cad::SymbolTable* layers = working->layer_table()) {
      for (cad::ObjectId id : layers->records()) {
        platform::Result<cad::LayerTableRecord*> layer =
            working->open<cad::LayerTableRecord>(id, cad::OpenMode::kForWrite);
        if (!layer.ok())
          continue;  // erased, or held elsewhere
        if (layer.value() != nullptr)
          layer.value()->set_color(m_colors.m_sameColor);
        // Closing fails only for an object that is not open; this one was.
        (void)working->close(id);
      }
    }
    ColorList(*working, m_changed, m_colors.m_changedColor);
    if (k == 1)
      ColorList(*working, m_onlyIn1, m_colors.m_onlyIn1Color);
    else
      ColorList(*working, m_onlyIn2, m_colors.m_onlyIn2Color);
  }
}

bool CCompareEngine::ShowDifference(int nDrawing, const std::string& handle) {
  return ShowDifference(nDrawing, handle, false);
}

bool CCompareEngine::ShowDifference(int nDrawing, const std::string& handle, bool skipZoomEnd) {
  const std::string& path = nDrawing == 1 ? m_strPath1 : m_strPath2;
  const cad::Database* db = m_host.FindOpenDrawingDatabase(path);
  if (db == nullptr)
    return false;
  std::optional<cad::Extents3d> extents;
  bool opened = false;
  WithEntity(*db, handle, cad::OpenMode::kForRead, [&](cad::Entity& entity) {
    opened = true;
    DumpEntityProperties(m_host, &entity, nDrawing);
    extents = entity.geom_extents();
  });
  // An entity without extents (a construction line) is printed, and the view stays.
  if (!opened || !extents)
    return true;
  const double x1 = extents->min_point.x;
  const double y1 = extents->min_point.y;
  const double x2 = extents->max_point.x;
  const double y2 = extents->max_point.y;
  double w = x2 - x1;
  double h = y2 - y1;
  if (w < kSmallEntityUnits && h < kSmallEntityUnits) {
    w = m_colors.m_dMinZoomWidth;
    h = m_colors.m_dMinZoomHeight;
  }
  const double dx = (m_colors.m_dZoomFactor - 1) * w * 0.5;
  const double dy = (m_colors.m_dZoomFactor - 1) * h * 0.5;
  const std::string zoom = platform::text::format("\x03ZOOM\nW\n%.2f,%.2f\n%.2f,%.2f\n", x2 + dx,
                                                  y2 + dy, x1 - dx, y1 - dy);
  if (m_host.SendToOpenDrawing(path, zoom) && skipZoomEnd)
    m_host.SkipZoomEnd();
  return true;
}

void CCompareEngine::ShowCurrent() {
  const size_t changed = m_changed.size();
  const size_t onlyIn1 = m_onlyIn1.size();
  const size_t total = changed + onlyIn1 + m_onlyIn2.size();
  const auto index = static_cast<size_t>(m_nCurrent);
  // Which kind it is, in the words of the settings' colours: the dump alone does not say.
  const char* kind = index < changed             ? "变化项"
                     : index < changed + onlyIn1 ? "文件1独有项"
                                                 : "文件2独有项";
  m_host.Print(platform::text::format("\n第%zu/%zu处不同：%s\n", index + 1, total, kind));
  if (index < changed) {
    // Both drawings zoom to it themselves: neither ZOOM's end is carried over to the other
    // drawing. Only ZOOMs really sent count (a closed drawing gets none).
    ShowDifference(1, m_changed[index], true);
    ShowDifference(2, m_changed[index], true);
  } else if (index < changed + onlyIn1) {
    ShowDifference(1, m_onlyIn1[index - changed]);
  } else {
    ShowDifference(2, m_onlyIn2[index - changed - onlyIn1]);
  }
}

bool CCompareEngine::NextDifference() {
  const int total = static_cast<int>(m_changed.size() + m_onlyIn1.size() + m_onlyIn2.size());
  if (total == 0)
    return false;
  ++m_nCurrent;
  if (m_nCurrent < 0 || m_nCurrent >= total)
    m_nCurrent = 0;
  m_host.EnableViewSync();
  ShowCurrent();
  return true;
}

bool CCompareEngine::PreviousDifference() {
  const int total = static_cast<int>(m_changed.size() + m_onlyIn1.size() + m_onlyIn2.size());
  if (total == 0)
    return false;
  --m_nCurrent;
  if (m_nCurrent < 0 || m_nCurrent >= total)
    m_nCurrent = total - 1;
  m_host.EnableViewSync();
  ShowCurrent();
  return true;
}

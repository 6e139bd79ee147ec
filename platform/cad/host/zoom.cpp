/*
 * Fits a document's view to a window or to its entities. Both zooms end in fit_window with the
 * document's client size, and the result is stored through the document manager.
 */
#include "platform/cad/host/zoom.h"

#include <algorithm>
#include <optional>

#include "platform/cad/host/documents.h"
#include "platform/cad/host/selection.h"

namespace platform::cad {
namespace {

// ZOOM E leaves this much room around the drawing (a share of its size).
constexpr double kZoomExtentsMargin = 0.05;

}  // namespace

void zoom_to(DocumentManager& documents, Document& document, const Point3d& a, const Point3d& b) {
  documents.set_view(document, fit_window(document.view(), a, b, document.view_client()));
}

void zoom_extents(DocumentManager& documents, Document& document) {
  std::optional<Extents3d> all;
  const Database& db = document.database();
  for (ObjectId id : select_entities(db, SelectMode::kAll, {}, {})) {
    const auto* entity = db.object_as<Entity>(id);
    if (entity == nullptr)
      continue;
    std::optional<Extents3d> box = entity_extents(*entity);
    if (!box)
      continue;
    // The first box starts the union, so no made-up starting limits can leak into the result.
    if (!all) {
      all = box;
      continue;
    }
    all->min_point = {std::min(all->min_point.x, box->min_point.x),
                      std::min(all->min_point.y, box->min_point.y), 0};
    all->max_point = {std::max(all->max_point.x, box->max_point.x),
                      std::max(all->max_point.y, box->max_point.y), 0};
  }
  // With nothing measurable in the drawing, the view stays as it is.
  if (!all)
    return;
  // Taken from the height alone: a drawing 100 high gets 5 units below and 5 above.
  const double margin = (all->max_point.y - all->min_point.y) * kZoomExtentsMargin;
  zoom_to(documents, document, {all->min_point.x, all->min_point.y - margin, 0},
          {all->max_point.x, all->max_point.y + margin, 0});
}

}  // namespace platform::cad

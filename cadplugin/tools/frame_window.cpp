/*
 * Reads the texts inside a window of a drawing, and writes a window out as a drawing of its own.
 * Both forms of CollectTextsInWindow build the same polygon and end in JoinTexts; they differ in
 * where the ids come from, a selection over the current document or the tree of WindowTexts. The
 * tree narrows the candidates by one corner of their boxes, tests the rest against the polygon and
 * puts them back into drawing order, on which the joined text depends. WblockWindowToFile copies
 * the window's entities, saves them, and then has the host open and save the target once.
 */
#include "cadplugin/tools/frame_window.h"

#include <algorithm>
#include <cmath>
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

// The first call only measures, the second writes. The size passed is one more than the length
// because snprintf also writes the terminator, which falls on the string's own closing null. A
// measuring error gives an empty text. The pattern must take exactly one string.
std::string Format(const char* pattern, const std::string& value) {
  const int size = std::snprintf(nullptr, 0, pattern, value.c_str());
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, value.c_str());
  return out;
}

}  // namespace

// Works on bytes, so a full-width digit, which is several bytes in UTF-8, is no digit here;
// neither is a sign, a blank or a point.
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

namespace {

// Shared by the selection and by WindowTexts, so both ways of reading consider the same kinds of
// entity. The two -4 entries bracket the kinds as alternatives; without them one entity would have
// to be both.
const cad::Filter& TextKinds() {
  static const cad::Filter texts{{-4, "<OR"}, {0, "TEXT"}, {0, "MTEXT"}, {-4, "OR>"}};
  return texts;
}

std::optional<std::vector<cad::Point3d>> WindowPolygon(const cad::Point3d& ptA,
                                                       const cad::Point3d& ptB,
                                                       const cad::Point3d& ptC,
                                                       const cad::Point3d& ptD) {
  // The corners keep the order A, B, C, D and the first is not repeated at the end.
  const std::optional<std::vector<CRbPoint>> chain = PointsToRbChain({ptA, ptB, ptC, ptD});
  if (!chain)
    return std::nullopt;
  std::vector<cad::Point3d> polygon;
  for (const CRbPoint& link : *chain)
    polygon.push_back(link.point);
  return polygon;
}

// The found texts joined, highest first, without the label; the answer of
// CollectTextsInWindow.
int JoinTexts(const cad::Database& db, const std::vector<cad::ObjectId>& found,
              const std::string& strLabel, std::string* pOut) {
  // The answer is settled by the ids alone: leaving out a label further down can empty the joined
  // text but cannot turn a 1 into a 0.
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
    // An exact comparison, blanks included: a label printed with a blank between its characters is
    // dropped only when strLabel is spelled the same way. Each text equal to it goes, not just the
    // first.
    if (entry.text == strLabel)
      continue;
    // Highest first; a text level with one listed goes before it.
    auto at = listed.begin();
    // Stops at the first entry that is not higher. Texts read at heights 200 (A), 210 (B) and 200
    // (C) end as B, C, A: C passes B and stops before A. The order of the ids therefore decides
    // between level texts.
    while (at != listed.end() && at->y > entry.y)
      ++at;
    listed.insert(at, std::move(entry));
  }
  // Appends, so the callers clear the output first.
  for (const Listed& entry : listed)
    pOut->append(entry.text);
  return 1;
}

// A range of the tree this short is looked through as it is.
constexpr size_t kLeafTexts = 8;

// Axis 0 is x and 1 is y, which lets the tree alternate with 1 - axis. Heights above the plane
// play no part.
double Coordinate(const cad::Point3d& point, int axis) {
  return axis == 0 ? point.x : point.y;
}

}  // namespace

int CollectTextsInWindow(cad::Host& host, const std::string& strLabel, const cad::Point3d& ptA,
                         const cad::Point3d& ptB, const cad::Point3d& ptC, const cad::Point3d& ptD,
                         std::string* pOut) {
  // Cleared ahead of the early returns, so an answer of 0 comes with an empty text and not with
  // the caller's previous one.
  pOut->clear();
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return 0;
  const cad::Database& db = document->database();
  const std::optional<std::vector<cad::Point3d>> polygon = WindowPolygon(ptA, ptB, ptC, ptD);
  if (!polygon)
    return 0;
  return JoinTexts(db,
                   cad::select_entities(db, cad::SelectMode::kWindowPolygon, *polygon, TextKinds()),
                   strLabel, pOut);
}

int CollectTextsInWindow(const WindowTexts& texts, const std::string& strLabel,
                         const cad::Point3d& ptA, const cad::Point3d& ptB, const cad::Point3d& ptC,
                         const cad::Point3d& ptD, std::string* pOut) {
  pOut->clear();
  const std::optional<std::vector<cad::Point3d>> polygon = WindowPolygon(ptA, ptB, ptC, ptD);
  if (!polygon)
    return 0;
  // Reads from the database the tree was built on, whichever document is current by now.
  return JoinTexts(texts.database(), texts.Inside(*polygon), strLabel, pOut);
}

// Measures each text once, so later windows need no further pass over the drawing. The database is
// held by reference and must outlive this object.
WindowTexts::WindowTexts(const cad::Database& db) : m_db(db) {
  const std::vector<cad::ObjectId> all =
      cad::select_entities(db, cad::SelectMode::kAll, {}, TextKinds());
  m_placed.reserve(all.size());
  // The order is the index in the full selection. Skipped texts leave gaps in it, which does no
  // harm because the numbers are only compared.
  for (size_t order = 0; order < all.size(); ++order) {
    const auto* entity = db.object_as<cad::Entity>(all[order]);
    const std::optional<cad::Extents3d> box =
        entity != nullptr ? cad::entity_extents(*entity) : std::nullopt;
    // A text without a finite place lies inside no window.
    if (!box || !std::isfinite(box->min_point.x) || !std::isfinite(box->min_point.y) ||
        !std::isfinite(box->max_point.x) || !std::isfinite(box->max_point.y))
      continue;
    m_placed.push_back({*box, order, all[order]});
  }
  // Inside starts its search with the same range and axis; the two calls must agree.
  Arrange(0, m_placed.size(), 0);
}

// Puts the middle element where sorting by this axis would put it, with no larger corners before
// it and no smaller ones after, then treats both halves on the other axis. Of 20 texts, index 10
// splits the range into 10 and 9; these split again into 5 and 4, and 4 and 4, which are left
// unordered.
void WindowTexts::Arrange(size_t from, size_t to, int axis) {
  if (to - from <= kLeafTexts)
    return;
  const size_t middle = from + (to - from) / 2;
  // The comparison needs a consistent order, which a NaN corner would break; the constructor has
  // already dropped such texts.
  std::nth_element(m_placed.begin() + static_cast<std::ptrdiff_t>(from),
                   m_placed.begin() + static_cast<std::ptrdiff_t>(middle),
                   m_placed.begin() + static_cast<std::ptrdiff_t>(to),
                   [axis](const Placed& a, const Placed& b) {
                     return Coordinate(a.box.min_point, axis) < Coordinate(b.box.min_point, axis);
                   });
  Arrange(from, middle, 1 - axis);
  Arrange(middle + 1, to, 1 - axis);
}

// Must mirror Arrange: the same middle, the same leaf size and the same change of axis. Altering
// one of them in only one place would make the search skip texts.
void WindowTexts::Search(size_t from, size_t to, int axis, const cad::Extents3d& within,
                         std::vector<const Placed*>* found) const {
  auto corner_within = [&](const Placed& placed) {
    const cad::Point3d& p = placed.box.min_point;
    return p.x >= within.min_point.x && p.x <= within.max_point.x && p.y >= within.min_point.y &&
           p.y <= within.max_point.y;
  };
  if (to - from <= kLeafTexts) {
    for (size_t i = from; i < to; ++i) {
      if (corner_within(m_placed[i]))
        found->push_back(&m_placed[i]);
    }
    return;
  }
  const size_t middle = from + (to - from) / 2;
  const double split = Coordinate(m_placed[middle].box.min_point, axis);
  if (corner_within(m_placed[middle]))
    found->push_back(&m_placed[middle]);
  // Corners equal to the split can lie on either side of it, so both comparisons include equality.
  // With a split at 45, a window from 15 to 60 visits both halves, one from 50 to 60 only the
  // upper.
  if (Coordinate(within.min_point, axis) <= split)
    Search(from, middle, 1 - axis, within, found);
  if (Coordinate(within.max_point, axis) >= split)
    Search(middle + 1, to, 1 - axis, within, found);
}

std::vector<cad::ObjectId> WindowTexts::Inside(const std::vector<cad::Point3d>& polygon) const {
  if (polygon.empty())
    return {};
  // A box wholly inside the polygon has its corners inside the polygon's box.
  cad::Extents3d within{polygon.front(), polygon.front()};
  // The upright box around the polygon is only a first sieve. A diamond with corners (150, 20),
  // (200, 70), (150, 120) and (100, 70) gives x 100 to 200 and y 20 to 120, so a text at (105, 25)
  // passes here although it lies outside the diamond.
  for (const cad::Point3d& point : polygon) {
    within.min_point = {std::min(within.min_point.x, point.x),
                        std::min(within.min_point.y, point.y), 0};
    within.max_point = {std::max(within.max_point.x, point.x),
                        std::max(within.max_point.y, point.y), 0};
  }
  std::vector<const Placed*> near;
  if (std::all_of(polygon.begin(), polygon.end(),
                  [](const cad::Point3d& p) { return std::isfinite(p.x) && std::isfinite(p.y); })) {
    // The search needs finite bounds: comparisons with NaN are false and would cut off both
    // halves.
    Search(0, m_placed.size(), 0, within, &near);
  } else {
    // A corner that is no number: each text is judged as the selection judges it.
    for (const Placed& placed : m_placed)
      near.push_back(&placed);
  }
  std::vector<const Placed*> inside;
  for (const Placed* placed : near) {
    const auto* entity = m_db.object_as<cad::Entity>(placed->id);
    if (entity == nullptr || entity->is_erased())
      continue;  // erased since
    // Decides on the polygon itself, using the box measured at construction.
    if (cad::box_lies_as(placed->box, cad::SelectMode::kWindowPolygon, polygon))
      inside.push_back(placed);
  }
  // The search finds texts in tree order. Drawing order has to be restored because JoinTexts
  // places level texts by the order in which they arrive.
  std::sort(inside.begin(), inside.end(),
            [](const Placed* a, const Placed* b) { return a->order < b->order; });
  std::vector<cad::ObjectId> ids;
  ids.reserve(inside.size());
  for (const Placed* placed : inside)
    ids.push_back(placed->id);
  return ids;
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
  // Outside model space the corners are not used at all.
  if (!host.layouts().in_model_space(*document))
    return db.save_as(targetPath).ok();

  const double x1 = corner1.x, y1 = corner1.y, x2 = corner2.x, y2 = corner2.y;
  // A closed ring of five points, the first repeated; the corners' heights are dropped for the
  // selection, and only corner1's returns in the base point.
  const std::vector<cad::Point3d> outline{
      {x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}};
  std::vector<cad::ObjectId> kept;
  for (cad::ObjectId id :
       cad::select_entities(db, cad::SelectMode::kCrossingPolygon, outline, {})) {
    const auto* entity = db.object_as<cad::Entity>(id);
    if (entity != nullptr && entity->dxf_name() != kProxyEntity)
      kept.push_back(id);
  }
  // An empty window ends here without a message and before the target is touched.
  if (kept.empty())
    return false;
  platform::Result<std::unique_ptr<cad::Database>> written =
      cad::wblock(db, kept, {x1, y2, corner1.z});
  if (!written.ok()) {
    host.print(Format("\n\t生成文件错误：%s\n", targetPath.string()));
    return false;
  }
  // Printed ahead of the save, so a failed save shows this line and then the error.
  host.print(Format("\n\t生成文件：%s", targetPath.string()));
  const platform::Result<void> saved = written.value()->save_as(targetPath);
  // Releases the copied entities before the host loads the same drawing from the file.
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
  // The opened pointer is only compared here, since that document is closed by now. If the target
  // was itself the active drawing, the two are equal and nothing is activated.
  if (active != nullptr && active != (opened.ok() ? opened.value() : nullptr))
    documents.activate(active);
  // The answer rests on the first save; a failed opening or second save for the preview does not
  // change it.
  return true;
}

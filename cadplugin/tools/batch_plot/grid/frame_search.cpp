/*
 * Finds title frames in the current drawing by looking at block references whose name contains the
 * configured block name. SearchFrames turns each usable one into a plot node, sorts the nodes and
 * adds them as rows under a drawing row; FindFrameInWindow only reports the first one in a window.
 * Texts come from the block's attributes, and in SearchFrames from the frame finder when these
 * give neither code nor name. A separate check lists the fonts that the text styles need and the
 * host cannot find.
 */
#include "cadplugin/tools/batch_plot/grid/frame_search.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <system_error>

#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/selection.h"
#include "platform/text/case.h"
#include "platform/text/format.h"
#include "platform/text/trim.h"

namespace ui = platform::ui;
namespace cad = platform::cad;

namespace {

// Put in place of the frame's name, so the fault shows in the grid row; it says that the frame's
// extents cannot be read and the drawing needs repair.
constexpr const char* kNoExtentsName = "标准图框存在异常错误，无法获取范围，请修复图纸";

// Goes from the reference to the block record that owns it and on to that record's layout; empty
// when either step finds nothing.
std::string LayoutOfReference(const cad::Database& db, const cad::BlockReference& reference) {
  auto* owner = db.object_as<cad::BlockTableRecord>(reference.owner_id());
  auto* layout = owner ? db.object_as<cad::Layout>(owner->layout_id()) : nullptr;
  return layout ? layout->layout_name() : std::string();
}

// Other pieces, such as texts and circles, are left out so that they cannot widen the frame's box.
bool IsFrameCurve(const cad::Entity& entity) {
  return dynamic_cast<const cad::Line*>(&entity) || dynamic_cast<const cad::Polyline*>(&entity) ||
         dynamic_cast<const cad::Polyline2d*>(&entity) ||
         dynamic_cast<const cad::Polyline3d*>(&entity);
}

// The union of the exploded lines and polylines; the reference's own box when it cannot
// be exploded; nothing when neither can be had.
std::optional<cad::Extents3d> FrameExtents(const cad::BlockReference& reference, bool* failed) {
  *failed = false;
  auto pieces = cad::explode(reference);
  // `failed` is set only when the reference has no box of its own either. A block that explodes
  // but holds no line or polyline gives no box with `failed` still false.
  if (!pieces.ok()) {
    std::optional<cad::Extents3d> own = reference.geom_extents();
    *failed = !own.has_value();
    return own;
  }
  std::optional<cad::Extents3d> box;
  for (const auto& piece : pieces.value()) {
    if (!IsFrameCurve(*piece))
      continue;
    if (std::optional<cad::Extents3d> e = piece->geom_extents()) {
      if (!box) {
        box = *e;
        continue;
      }
      // Only x and y are merged: (0,0)-(10,5) with (8,-2)-(12,4) gives (0,-2)-(12,5). The z values
      // stay those of the first piece.
      box->min_point.x = std::min(box->min_point.x, e->min_point.x);
      box->min_point.y = std::min(box->min_point.y, e->min_point.y);
      box->max_point.x = std::max(box->max_point.x, e->max_point.x);
      box->max_point.y = std::max(box->max_point.y, e->max_point.y);
    }
  }
  return box;
}

struct FrameTexts {
  std::string code, name, prefix, suffix, edition, pageNum, pageMax, sheet, completed;
};

}  // namespace

CFrameSearch::CFrameSearch(CAcorelModule& module, CFrameBatch& batch)
    : m_module(module),
      m_batch(batch),
      m_wndGrid(batch.Grid()),
      m_columns(batch.Columns()),
      m_frameFinder(module.host) {}

void CFrameSearch::SearchFrames(ui::GridRow* drawingRow) {
  const CPlotCheckSettings& s = Settings();
  cad::Host& host = m_module.host;
  // An empty name would be found in every block name, making each block a frame.
  if (s.T0_BlockName.empty())
    return;
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return;
  const cad::Database& db = document->database();
  std::vector<cad::ObjectId> selected;
  const cad::Filter inserts{{0, "INSERT"}};
  // Mode 1 lets the user pick a window; other modes take the block references of the whole
  // drawing.
  if (m_nRecognitionMode == 1) {
    host.print("\n请拉框选择标准图框：\n\n");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CCADWorkOperate operate(m_module);
    if (!operate.PickWindow(&x1, &y1, &x2, &y2)) {
      host.print("\n搜索图框识别.\n");
      return;
    }
    // The corners run round the rectangle in order, so the polygon does not cross itself. Crossing
    // also takes blocks that only touch the window.
    selected = cad::select_entities(db, cad::SelectMode::kCrossingPolygon,
                                    {{x1, y1, 0}, {x1, y2, 0}, {x2, y2, 0}, {x2, y1, 0}}, inserts);
  } else {
    selected = cad::select_entities(db, cad::SelectMode::kAll, {}, inserts);
  }
  if (selected.empty()) {
    host.print("\n搜索图框识别.\n");
    return;
  }
  const std::string fileId = drawingRow->item(m_columns.fileId)->text();
  const long fileVer = LeadingInteger(drawingRow->item(m_columns.fileVer)->text());
  std::list<std::unique_ptr<CPlotNode>> found;
  for (cad::ObjectId id : selected) {
    auto* reference = db.object_as<cad::BlockReference>(id);
    if (reference == nullptr)
      continue;
    const std::string blockName = reference->block_name();
    // A case-sensitive match anywhere in the name: "FRAME" accepts "FRAME_A1" but not "frame_A1".
    if (blockName.empty() || blockName.find(s.T0_BlockName) == std::string::npos)
      continue;
    FrameTexts t;
    for (cad::Attribute* attribute : reference->attributes()) {
      const std::string tag = attribute->tag();
      const std::string value = attribute->text_string();
      // Separate tests, not an else chain, so one tag can fill several texts when the settings
      // name it more than once. Of attributes with the same tag the last one wins.
      if (!s.T0_MarkDwgName.empty() && EqualNoCase(s.T0_MarkDwgName, tag))
        t.name = value;
      if (!s.T0_MarkDwgName1.empty() && EqualNoCase(s.T0_MarkDwgName1, tag))
        t.prefix = value;
      if (!s.T0_MarkDwgName2.empty() && EqualNoCase(s.T0_MarkDwgName2, tag))
        t.suffix = value;
      if (!s.T0_MarkDwgCode.empty() && EqualNoCase(s.T0_MarkDwgCode, tag))
        t.code = value;
      const std::string lower = platform::text::to_lower(tag);
      if (lower == "{edition}")
        t.edition = value;
      else if (lower == "{pagenum}")
        t.pageNum = value;
      else if (lower == "{pagemax}")
        t.pageMax = value;
      else if (lower == "{pagesize}")
        t.sheet = value;
      else if (lower == "{completed}")
        t.completed = value;
    }
    // Trimmed before the tests below, so a code or name of blanks counts as empty. The prefix and
    // suffix are added untrimmed.
    t.code = std::string(platform::text::trim(t.code));
    t.name = std::string(platform::text::trim(t.name));
    if (!t.prefix.empty())
      t.name = t.prefix + t.name;
    if (!t.suffix.empty())
      t.name += t.suffix;
    if (t.code.empty() && t.name.empty()) {
      // Reached only when the attributes gave no code, name, prefix or suffix. The sheet and
      // completion texts are then dropped, while the edition is kept.
      if (!m_frameFinder.RecognizeFrame(*reference, &t.code, &t.name, &t.pageNum, &t.pageMax))
        continue;
      t.completed.clear();
      t.sheet.clear();
    }
    if (t.code.empty() && t.name.empty())
      continue;
    bool failed = false;
    std::optional<cad::Extents3d> box = FrameExtents(*reference, &failed);
    if (failed)
      t.name = kNoExtentsName;
    CFoundFrame frame{t.code, t.name, LayoutOfReference(db, *reference)};
    if (box) {
      frame.minX = box->min_point.x;
      frame.minY = box->min_point.y;
      frame.maxX = box->max_point.x;
      frame.maxY = box->max_point.y;
    }
    frame.rotation = reference->rotation();
    frame.pageNum = t.pageNum;
    frame.pageMax = t.pageMax;
    frame.sheet = t.sheet;
    frame.completed = t.completed;
    frame.blockName = blockName;
    frame.edition = t.edition;
    std::unique_ptr<CPlotNode> node = m_batch.CreateNode(frame);
    // Without a box the corners were never set, so the extents text is cleared; ZoomToFrame then
    // returns at once for this row.
    if (!box)
      node->m_strExtents.clear();
    node->m_strDwgKey = fileId;
    node->m_nFileVer = fileVer;
    // Sorted by output name, numerals as numbers; equal names keep their order.
    auto at = std::find_if(found.begin(), found.end(), [&](const std::unique_ptr<CPlotNode>& n) {
      // Inserts before the first greater name, so "2" comes before "10", and an equal name goes
      // behind those already there.
      return CompareCnNumberedNames(n->m_strFileName, node->m_strFileName) > 0;
    });
    found.insert(at, std::move(node));
  }
  for (std::unique_ptr<CPlotNode>& node : found)
    m_batch.AddFrameRow(drawingRow, std::move(node));
  // The moves above empty the pointers but not the list, so this still tells whether frames were
  // added.
  if (!found.empty())
    m_wndGrid.expand(drawingRow, true);
}

// Only type 0 starts a search; other values leave the row unchanged.
void CFrameSearch::RecognizeDrawingFrames(ui::GridRow* drawingRow, int authorType) {
  if (authorType == 0)
    SearchFrames(drawingRow);
}

// True when at least one font is missing, with a line for each in `text`. A font missing from two
// styles is listed twice.
bool CFrameSearch::FindMissingFonts(const cad::Database& db, std::string* text) const {
  text->clear();
  bool missing = false;
  cad::SymbolTable* styles = db.text_style_table();
  if (styles == nullptr)
    return false;
  for (cad::ObjectId id : styles->records()) {
    auto* style = db.object_as<cad::TextStyleTableRecord>(id);
    if (style == nullptr)
      continue;
    // Loops over copies, so changing the case or adding an extension does not touch the style.
    for (std::string name : {style->file_name(), style->big_font_file_name()}) {
      name = platform::text::to_lower(name);
      if (name.empty())
        continue;
      auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
      };
      // TrueType fonts are not looked up; only shape fonts are.
      if (endsWith(".ttf") || endsWith(".ttc"))
        continue;
      // A style may name its font without extension: "simplex" is looked up as "simplex.shx".
      if (!endsWith(".shx"))
        name += ".shx";
      if (m_module.host.find_file(name).empty()) {
        *text += platform::text::format("字型[%s]找不到\r", name.c_str());
        missing = true;
      }
    }
  }
  return missing;
}

// Takes the first match in selection order and fills only the texts and layout, not the corners or
// rotation. `out` counts only on true: the layout is written before the name is tested, so a
// rejected block can leave its layout there.
bool CFrameSearch::FindFrameInWindow(double x1, double y1, double x2, double y2, CFoundFrame* out) {
  cad::Document* document = m_module.host.documents().current();
  if (document == nullptr)
    return false;
  const CPlotCheckSettings& s = Settings();
  const cad::Database& db = document->database();
  for (cad::ObjectId id : cad::select_entities(db, cad::SelectMode::kCrossingPolygon,
                                               {{x1, y1, 0}, {x1, y2, 0}, {x2, y2, 0}, {x2, y1, 0}},
                                               {{0, "INSERT"}})) {
    auto* reference = db.object_as<cad::BlockReference>(id);
    if (reference == nullptr)
      continue;
    const std::string blockName = reference->block_name();
    if (blockName.find(s.T0_BlockName) == std::string::npos)
      continue;
    out->layout = LayoutOfReference(db, *reference);
    FrameTexts t;
    for (cad::Attribute* attribute : reference->attributes()) {
      const std::string tag = platform::text::to_lower(attribute->tag());
      const std::string value = attribute->text_string();
      auto is = [&](const std::string& mark) {
        return !mark.empty() && platform::text::to_lower(mark) == tag;
      };
      if (is(s.T0_MarkDwgName))
        t.name = value;
      if (is(s.T0_MarkDwgName1))
        t.prefix = value;
      if (is(s.T0_MarkDwgName2))
        t.suffix = value;
      if (is(s.T0_MarkDwgCode))
        t.code = value;
      if (tag == "{edition}")
        t.edition = value;
      else if (tag == "{pagenum}")
        t.pageNum = value;
      else if (tag == "{pagemax}")
        t.pageMax = value;
      else if (tag == "{pagesize}")
        t.sheet = value;
      else if (tag == "{completed}")
        t.completed = value;
    }
    // A prefix or suffix alone is enough here, but a code without any name part is not, unlike in
    // SearchFrames.
    const std::string name = t.prefix + t.name + t.suffix;
    if (name.empty())
      continue;
    // Without a sheet attribute the size is read from the block name: "T_1_A2_B_+1" has "A2" as
    // its third part and "+1" as its fifth, giving "A2+1". At least four parts are needed, the
    // size must match exactly, and a fifth part of one character is ignored.
    if (t.sheet.empty()) {
      const std::vector<std::string> parts = SplitString(blockName, "_");
      if (parts.size() > 3)
        for (const char* size : {"A4", "A3", "A2", "A1", "A0"})
          if (parts[2] == size)
            t.sheet = size;
      if (parts.size() > 4 && !t.sheet.empty() && parts[4].size() > 1)
        t.sheet += parts[4];
    }
    out->code = t.code;
    out->name = name;
    out->pageNum = t.pageNum;
    out->pageMax = t.pageMax;
    out->sheet = t.sheet;
    out->completed = t.completed;
    out->edition = t.edition;
    return true;
  }
  return false;
}

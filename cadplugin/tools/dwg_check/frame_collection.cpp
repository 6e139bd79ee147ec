/*
 * Turns the block references of the active drawing into checked frames, each with a plot node, its
 * column values and its error marks. BeginFrames lists the references, and CollectMoreFrames hands
 * them one at a time to ReadFrame, which gathers a FrameRead from the exploded block and the
 * attributes, has CreateFrameNode test it for duplicates and then lists it. The references, the
 * position among them and the texts by place belong to one drawing and start afresh with
 * BeginFrames. The frames, the code and name maps and the error count go on through all drawings
 * of a collector, which is how a frame can repeat one from another drawing.
 */
#include "cadplugin/tools/dwg_check/frame_collection.h"

#include <algorithm>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/drawing/view_text.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/host/selection.h"
#include "platform/text/format.h"
#include "platform/text/trim.h"

namespace cad = platform::cad;

namespace {

constexpr const char* kNoExtentsName = "标准图框存在异常错误，无法获取范围，请修复图纸";
constexpr const char* kRepeatMark = "重复";
constexpr const char* kSheetSizes[] = {"A4", "A3", "A2", "A1", "A0"};

std::string Trimmed(const std::string& text) {
  return std::string(platform::text::trim(text, platform::text::kAsciiWhiteSpace));
}

// The first box replaces whatever *to held, so that its starting value does not widen the result;
// later boxes are merged in corner by corner.
void AddExtents(const cad::Extents3d& add, bool* any, cad::Extents3d* to) {
  if (!*any) {
    *to = add;
    *any = true;
    return;
  }
  to->min_point = {std::min(to->min_point.x, add.min_point.x),
                   std::min(to->min_point.y, add.min_point.y),
                   std::min(to->min_point.z, add.min_point.z)};
  to->max_point = {std::max(to->max_point.x, add.max_point.x),
                   std::max(to->max_point.y, add.max_point.y),
                   std::max(to->max_point.z, add.max_point.z)};
}

std::string LayoutOfOwner(const cad::Database& db, const cad::Entity& entity) {
  const auto* owner = db.object_as<cad::BlockTableRecord>(entity.owner_id());
  if (owner == nullptr)
    return {};
  const auto* layout = db.object_as<cad::Layout>(owner->layout_id());
  return layout != nullptr ? layout->layout_name() : std::string();
}

// The corner points of a FrameRead start at the origin, so a corner still there counts as not
// given.
bool AtOrigin(const cad::Point3d& p) {
  return p.distance_to({0, 0, 0}) <= cad::kGlobalTolerance.equal_point;
}

// What one frame's block and attributes give.
struct FrameRead {
  // A key is present once something was read for it. An absent key and an empty value differ: a
  // required column counts only the empty value as an error.
  std::map<std::string, std::string> values;  // column key -> value
  std::map<std::string, std::string> signs;   // tag -> position text
  std::string name, code, page, scaleText, texts;
  cad::Extents3d extents;
  double refHeight = 0;
  cad::Point3d lt, rt, lb, rb;
  bool foundValue = false, foundSign = false;
};

}  // namespace

// The values go in by position and have to follow the member order of FrameSettings; most are
// strings, so a swapped pair would still compile.
FrameSettings FrameSettingsOf(const CAcorelModule& module) {
  const CPlotCheckSettings& s = module.plotCheck;
  return {s.T0_BlockName, s.TKREF_NAME, s.TKREF_HEIGHT,
          s.DN_GET_TYPE,  s.DN_LT,      s.DN_RT,
          s.DN_LB,        s.DN_RB,      module.projectInfo.LBDrawScale};
}

// The fourth field plays no part: T_K_A2_Y gives A2. A sheet name may stand anywhere in the chosen
// field, so A1+ qualifies and then loses its last plus. Without a sheet name the answer is empty,
// whatever the fifth field holds.
std::string SheetSizeOfBlock(const std::string& blockName) {
  const std::vector<std::string> fields = SplitString(blockName, "_");
  std::string size;
  if (fields.size() == 2)
    size = fields[1];
  else if (fields.size() >= 3)
    size = fields[2];
  const bool sheet = std::any_of(std::begin(kSheetSizes), std::end(kSheetSizes),
                                 [&](const char* s) { return size.find(s) != std::string::npos; });
  if (!sheet)
    return {};
  if (fields.size() >= 5 && fields[4].size() >= 2)
    size += fields[4];
  if (!size.empty() && size.back() == '+')
    size.pop_back();
  return size;
}

// The new node is not yet in the maps, so it cannot match itself; ReadFrame lists it afterwards. A
// frame with a code is compared by code alone, even if its name is known already. One without a
// code is compared by name with all listed frames, those with codes included.
std::unique_ptr<CPlotNode> FrameCollector::CreateFrameNode(
    std::string code, std::string name, const std::string& layout, const cad::Extents3d& extents,
    const std::string& page, const std::string& blockName, double refHeight) {
  code = Trimmed(code);
  name = Trimmed(name);
  auto node = std::make_unique<CPlotNode>();
  // Each earlier frame of the same code (or name) counts as an error once per frame that
  // repeats it.
  const auto same = !code.empty() ? m_byCode.find(code) : m_byName.find(name);
  if (same != (!code.empty() ? m_byCode.end() : m_byName.end())) {
    Listed& earlier = same->second;
    // The marked count spares nodes that have the mark already, but the error count below grows by
    // the whole list. Three frames of one code give 1 for the second and 2 for the third, 3 in
    // all.
    for (; earlier.marked < earlier.nodes.size(); ++earlier.marked) {
      earlier.nodes[earlier.marked]->m_strRepeat = kRepeatMark;
      earlier.nodes[earlier.marked]->m_nError = 1;
    }
    m_errors += static_cast<int>(earlier.nodes.size());
    node->m_strRepeat = kRepeatMark;
  }
  node->m_strExtents =
      platform::text::format("%.4f,%.4f,%.4f,%.4f", extents.min_point.x, extents.min_point.y,
                             extents.max_point.x, extents.max_point.y);
  node->m_strExtentsCopy = node->m_strExtents;
  node->m_strFileName = code.empty() ? name : name + "-" + code;
  // Applied to the file name alone; the drawing name and code below keep their characters.
  MakeSafeFileName(node->m_strFileName);
  node->m_strDrawName = name;
  node->m_strDrawCode = code;
  node->m_strPageNum = page;
  node->m_strLayout = layout;
  const std::string size = SheetSizeOfBlock(blockName);
  if (!size.empty())
    node->m_strPageSize = size;
  // A reference height of 0 would divide by zero, so the node then keeps its own scale. With a
  // height of 1 and a definition 100 high the scale is 100.
  if (m_settings.refHeight != 0)
    node->m_dScale = refHeight / m_settings.refHeight;
  return node;
}

void FrameCollector::CollectFrames(const std::string& drawingKey) {
  BeginFrames(drawingKey);
  while (CollectMoreFrames(std::chrono::steady_clock::time_point::max())) {
  }
}

// Everything about the previous drawing is cleared first. m_database is set last, so without a
// document or references it stays null and the next CollectMoreFrames answers false.
void FrameCollector::BeginFrames(const std::string& drawingKey) {
  m_database = nullptr;
  m_references.clear();
  m_nextReference = 0;
  m_drawingKey = drawingKey;
  m_texts.reset();
  cad::Document* document = m_host.documents().current();
  if (document == nullptr)
    return;
  m_references =
      cad::select_entities(document->database(), cad::SelectMode::kAll, {}, {{0, "INSERT"}});
  if (m_references.empty()) {
    m_host.print("\n搜索图框识别.\n");
    return;
  }
  m_database = &document->database();
}

// The drawing is recognised by the address of its database. When another one is active, the
// remaining references are dropped for good: going back to the first drawing does not resume them.
bool FrameCollector::CollectMoreFrames(std::chrono::steady_clock::time_point until) {
  cad::Document* document = m_host.documents().current();
  if (document == nullptr || &document->database() != m_database) {
    m_references.clear();
    m_nextReference = 0;
    m_texts.reset();
    return false;
  }
  std::string currentLayout = m_host.layouts().current_layout(*document);
  do {
    if (m_nextReference >= m_references.size())
      break;
    // The index moves on before the read, so an erased reference is passed over once and still
    // uses up the step.
    const auto* reference =
        document->database().object_as<cad::BlockReference>(m_references[m_nextReference++]);
    if (reference != nullptr && !reference->is_erased())
      ReadFrame(*document, *reference, &currentLayout);
  } while (std::chrono::steady_clock::now() < until);
  return m_nextReference < m_references.size();
}

void FrameCollector::ReadFrame(cad::Document& document, const cad::BlockReference& reference,
                               std::string* currentLayout) {
  cad::Database& db = document.database();
  const std::string blockName = reference.block_name();
  if (blockName.find(m_settings.blockName) == std::string::npos)
    return;
  const std::string layout = LayoutOfOwner(db, reference);
  // The layout is switched only when names may come from the window texts. currentLayout follows a
  // successful switch alone, so after a failed one the next frame tries again.
  if (layout != *currentLayout && m_settings.dnGetType == 1) {
    if (m_host.layouts().set_current_layout(document, layout).ok())
      *currentLayout = layout;
  }

  FrameRead read;
  platform::Result<std::vector<std::unique_ptr<cad::Entity>>> parts = cad::explode(reference);
  if (!parts.ok()) {
    if (std::optional<cad::Extents3d> box = reference.geom_extents())
      read.extents = *box;
    else
      read.name = kNoExtentsName;
  } else {
    bool any = false;
    for (const std::unique_ptr<cad::Entity>& part : parts.value()) {
      const std::string kind = part->dxf_name();
      // Lines and polylines alone make up the frame's extents; texts and definitions that reach
      // beyond them do not widen it.
      if (kind == "LWPOLYLINE" || kind == "LINE" || kind == "POLYLINE") {
        if (std::optional<cad::Extents3d> box = part->geom_extents())
          AddExtents(*box, &any, &read.extents);
      } else if (const auto* definition =
                     dynamic_cast<const cad::AttributeDefinition*>(part.get())) {
        const std::string tag = definition->tag();
        if (m_columns.signCodes.count(tag) != 0) {
          std::string text = definition->text_string();
          // The fourth part of a signature position is the definition's text or, if that is empty,
          // its height, such as 2.5000.
          if (text.empty())
            text = platform::text::format("%.4f", definition->height());
          const cad::Point3d at = definition->position();
          read.signs[tag] = platform::text::format("%.4f,%.4f,%.4f,%s", at.x, at.y,
                                                   definition->rotation(), text.c_str());
          read.foundSign = true;
        }
        if (tag == m_settings.refName)
          read.refHeight = definition->height();
        if (m_settings.dnGetType == 1 && read.name.empty()) {
          const cad::Point3d at = definition->position();
          if (tag == m_settings.dnLT)
            read.lt = at;
          else if (tag == m_settings.dnRT)
            read.rt = at;
          else if (tag == m_settings.dnLB)
            read.lb = at;
          else if (tag == m_settings.dnRB)
            read.rb = at;
        }
      } else if (const auto* text = dynamic_cast<const cad::Text*>(part.get())) {
        read.texts += text->text_string();
      } else if (const auto* mtext = dynamic_cast<const cad::MText*>(part.get())) {
        read.texts += mtext->contents();
      }
    }
  }
  // Signature positions relative to the frame's lower left corner.
  for (auto& [tag, position] : read.signs) {
    // Done after the loop over the parts, since the corner is known only when all lines are in.
    // With the corner at 1000, 0, the text 1050.5000,20.0000,0.0000,2.5000 becomes
    // 50.5000,20.0000,0.0000,2.5000.
    const std::vector<std::string> fields = SplitString(position, ",");
    std::string relative = platform::text::format(
        "%.4f,%.4f", LeadingNumber(fields[0]) - read.extents.min_point.x,
        (fields.size() > 1 ? LeadingNumber(fields[1]) : 0) - read.extents.min_point.y);
    for (size_t i = 2; i < fields.size(); ++i)
      relative += "," + fields[i];
    position = relative;
  }
  ZoomToWindow(m_host, read.extents.min_point.x, read.extents.min_point.y, read.extents.max_point.x,
               read.extents.max_point.y);
  for (const cad::Attribute* attribute : reference.attributes()) {
    const CheckColumn* column = m_columns.Find(attribute->tag());
    if (column == nullptr || column->mark.find(attribute->tag()) == std::string::npos)
      continue;
    // Stored under the column's key, not the attribute's tag. An attribute with an empty text
    // counts as found too.
    read.values[column->key] = attribute->text_string();
    read.foundValue = true;
  }
  if (read.foundValue) {
    for (const CheckColumn& column : m_columns.columns) {
      // A mark with commas names several values to be joined: 图名,图号 with 甲 and S-1 gives 甲S-1.
      // Absent parts add nothing, so the result can be empty. This comes before the name and code
      // are taken, as either may be a joined column.
      if (column.mark.find(',') == std::string::npos)
        continue;
      std::string joined;
      for (const std::string& tag : SplitString(column.mark, ",")) {
        if (const auto value = read.values.find(tag); value != read.values.end())
          joined += value->second;
      }
      read.values[column.key] = joined;
    }
    if (const auto v = read.values.find(m_columns.drawNameKey); v != read.values.end())
      read.name = v->second;
    if (const auto v = read.values.find(m_columns.drawCodeKey); v != read.values.end())
      read.code = v->second;
  }
  if (m_settings.dnGetType == 1 && read.name.empty() && !AtOrigin(read.lt) && !AtOrigin(read.rt) &&
      !AtOrigin(read.lb) && !AtOrigin(read.rb)) {
    std::string text;
    if (!m_texts)
      m_texts.emplace(db);
    // A window without texts leaves the name empty, as it was.
    (void)CollectTextsInWindow(*m_texts, "", read.lb, read.lt, read.rt, read.rb, &text);
    std::erase(text, '\r');
    read.name = Trimmed(text);
  }
  // Written back so that a name found in the window fills its column. A name that was not found at
  // all becomes an empty value here, which a required column counts as an error.
  if (!m_columns.drawNameKey.empty())
    read.values[m_columns.drawNameKey] = read.name;
  if (!m_columns.drawCodeKey.empty())
    read.values[m_columns.drawCodeKey] = read.code;
  // Looked up, not indexed: an absent page value must not become an empty one, which a
  // required column would count as an error.
  if (const auto v = read.values.find(m_columns.pageNumKey);
      !m_columns.pageNumKey.empty() && v != read.values.end())
    read.page = v->second;
  if (const auto v = read.values.find(m_settings.scaleTag); v != read.values.end())
    read.scaleText = v->second;
  // A block that matches by name but gave no name, code, signature or attribute value is not
  // listed.
  if (read.name.empty() && read.code.empty() && !read.foundSign && !read.foundValue)
    return;

  CheckedFrame frame;
  frame.node = CreateFrameNode(read.code, read.name, layout, read.extents, read.page, blockName,
                               read.refHeight);
  frame.node->m_strScaleText = read.scaleText;
  frame.node->m_strTexts = read.texts;
  frame.node->m_strDwgKey = m_drawingKey;
  frame.node->m_mapSign = read.signs;
  for (const CheckColumn& column : m_columns.columns) {
    const auto value = read.values.find(column.key);
    if (value == read.values.end())
      continue;
    frame.cells[column.position] = value->second;
    if (column.required && value->second.empty()) {
      ++m_errors;
      frame.redCells.insert(column.position);
      frame.node->m_nError = 1;
    }
  }
  // Taken now, while the mark can only mean that this frame repeats an earlier one. A later
  // duplicate marks this node as well but leaves allRed as it is.
  frame.allRed = !frame.node->m_strRepeat.empty();
  // The node lives on the heap, so this pointer and those in the maps stay valid while m_frames
  // grows.
  CPlotNode* listed = frame.node.get();
  m_frames.push_back(std::move(frame));
  if (!listed->m_strDrawCode.empty())
    m_byCode[listed->m_strDrawCode].nodes.push_back(listed);
  m_byName[listed->m_strDrawName].nodes.push_back(listed);
}

/*
 * Makes the record of a found frame and the paths of its output files. CreatePlotNode composes the
 * output name, derives the drawing path from it, clears an old drawing there, and then gives the
 * node adapted copies of the default plot sets found in the store. The name must come before the
 * path, and the set names must be on the node before the lookup that reads them.
 */
#include "cadplugin/tools/batch_plot/batch/plot_nodes.h"

#include <cmath>
#include <system_error>
#include <vector>

#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/tools/batch_plot/batch/output_kinds.h"
#include "cadplugin/tools/batch_plot/batch/output_naming.h"
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "platform/text/format.h"
#include "platform/text/trim.h"

namespace fs = std::filesystem;

std::string FormatFrameExtents(double minX, double minY, double maxX, double maxY) {
  return platform::text::format("%.4f,%.4f,%.4f,%.4f,%.4f,%.4f", std::fabs(maxX - minX),
                                std::fabs(maxY - minY), minX, minY, maxX, maxY);
}

// "X_Y_A1_Z_+1/4" gives "A1+1/4"; "X_Y_A1_Z_5" gives "A1", as its fifth part is one character;
// "TK_A2" has too few parts and gives nothing.
std::string SheetFromBlockName(const std::string& blockName) {
  if (blockName.empty())
    return {};
  const std::vector<std::string> parts = SplitString(blockName, "_");
  std::string sheet;
  if (parts.size() >= 3) {
    for (const char* size : {"A4", "A3", "A2", "A1", "A0"})
      if (parts[2].find(size) != std::string::npos)
        sheet = parts[2];
  }
  if (parts.size() >= 5 && !sheet.empty() && parts[4].size() > 1)
    sheet += parts[4];
  return sheet;
}

fs::path FrameDrawingPathFor(const fs::path& resultFolder, const std::string& outputName) {
  const fs::path name = fs::path(outputName + ".dwg");
  // MakeSafeFileName leaves no separator; a name still naming another folder is refused.
  if (name.has_parent_path() || name.filename() != name)
    return {};
  return resultFolder / name;
}

std::string OutputFileOf(const std::string& frameDrawingPath, const char* extension) {
  const size_t dot = frameDrawingPath.rfind('.');
  std::string base =
      dot == std::string::npos ? frameDrawingPath + "." : frameDrawingPath.substr(0, dot + 1);
  return base + extension;
}

std::unique_ptr<CPlotNode> CreatePlotNode(const CNodeContext& context, const CFoundFrame& frame) {
  auto node = std::make_unique<CPlotNode>();
  node->m_strDrawName = std::string(platform::text::trim(frame.name));
  node->m_strDrawCode = std::string(platform::text::trim(frame.code));
  const std::string extents = FormatFrameExtents(frame.minX, frame.minY, frame.maxX, frame.maxY);
  node->m_strFileName = ComposeOutputFileName(
      context.templet, {node->m_strDrawCode, node->m_strDrawName, frame.pageNum, frame.pageMax,
                        frame.sheet, frame.completed, frame.edition});
  node->m_strPageNum = frame.pageNum;
  node->m_strPageMax = frame.pageMax;
  node->m_strPageSize = frame.sheet;
  node->m_strCompleted = frame.completed;
  node->m_strEdition = frame.edition;
  node->m_strLayout = frame.layout;
  node->m_strExtents = extents;
  node->m_strExtentsCopy = extents;
  const fs::path drawing = FrameDrawingPathFor(context.resultFolder, node->m_strFileName);
  node->m_strOutDwgPath = drawing.string();
  std::error_code ec;
  // The callback may be unset, and calling an empty std::function throws, so it is tested first;
  // without one, no other frame is taken to hold the path. The error code keeps both file calls
  // from throwing.
  if (!drawing.empty() && fs::exists(drawing, ec) &&
      !(context.pathHeldByOtherFrame && context.pathHeldByOtherFrame(drawing)))
    fs::remove(drawing, ec);  // an old output; a failure is passed over

  // The name is stored even if the store has no such set; the node then has a set name but no
  // copy.
  for (const PlottedKind& plotted : kPlottedKinds)
    node->Fields(plotted.slot).name = context.store.m_defaultSets.Of(plotted.slot);

  std::string sheet = SheetFromBlockName(frame.blockName);
  // The two sources rank differently: the frame's own sheet wins for the page size, the block
  // name's sheet wins for the paper. With "A2" on the frame and "X_Y_A3" as block name, the page
  // size is A2 and the paper is of A3.
  if (frame.sheet.empty() && !sheet.empty())
    node->m_strPageSize = sheet;
  if (sheet.empty())
    sheet = frame.sheet;
  const double width = std::fabs(frame.maxX - frame.minX);
  const double height = std::fabs(frame.maxY - frame.minY);
  // A square frame counts as landscape.
  const char* orientation = height > width ? "V" : "H";

  for (const PlottedKind& plotted : kPlottedKinds) {
    const PlotSet* found = FindPlotSet(context.store, node->Fields(plotted.slot).name);
    if (found == nullptr)
      continue;
    // Changes go to a copy, so the store's set stays as it was for the next frame.
    PlotSet copy = *found;
    if (!sheet.empty())
      copy.SetPaperName(context.blockName, sheet);
    copy.SetOrientation(orientation);
    // A scale of zero or less leaves the set's own scale in place.
    if (frame.scaleDenominator > 0)
      copy.SetCustomScale(static_cast<int>(frame.scaleDenominator));
    // The angle is compared as given, without normalising: 4.712 passes, 1.5708 doesn't.
    if (frame.rotation >= kPortraitOffsetRotation && orientation[0] == 'V') {
      copy.dLandOffsetX = copy.dPortOffsetX;
      copy.dLandOffsetY = copy.dPortOffsetY;
    }
    copy.bSwapOrientation = false;
    node->SetPlotSet(plotted.slot, copy);
  }
  node->m_strDwgState = kStateNotMade;
  for (const PlottedKind& plotted : kPlottedKinds)
    node->Fields(plotted.slot).state = kStateNotMade;
  return node;
}

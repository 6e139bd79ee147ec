// "保存上传": the frames' results into the check's sections of "TmpResultData.ini" and the
// notice to the client.
#include <filesystem>
#include <system_error>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/palette/client_notices.h"
#include "cadplugin/tools/batch_plot/batch/batch_input.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "common/handoff/codes.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// Marks the file name cell of a frame that OnSaveUpload has counted as handed back.
constexpr ui::Colour kHandedBackColour = ui::rgb(134, 232, 164);

// An empty path counts as missing, and so does a path whose query fails: the error_code overload
// returns false there instead of throwing.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

}  // namespace

// Writes one frame's keys into its drawing's section, each key ending in the frame's index: index
// 3 gives DWG3, PDF3, TKS3 and PAS3. The first failed write stops the rest and returns false; keys
// already written stay in the file.
bool CDlgVantorMultPlot::WritePlotResult(const CPlotNode& node) {
  const fs::path file = GetAppDataFolder() / kResultDataFileName;
  const std::string section = PlotResultSection(node.m_strDwgKey);
  const std::string k = std::to_string(node.m_nResultIndex);
  auto write = [&](const char* key, const std::string& value) {
    return platform::profile::write_string(file, section, key + k, value).ok();
  };
  bool written =
      write("DWG", node.m_strFileName) && write("PDF", node.Fields(PlotSetSlot::kPdf).outText);
  // BCD is written only when the barcode switch is exactly 1.
  if (written && m_plotSettings.m_stamp.nBarcodeOn == 1)
    written = write("BCD", node.m_strBarcode);
  // Five decimals, so a scale of 0.01 is stored as 0.01000.
  return written && write("TKS", platform::text::format("%.5f", node.m_dScale)) &&
         write("PAS", node.m_strExtentsCopy);
}

// Works in three passes over the ticked frames: output states, then names and files, then writing.
// The first two finish for the whole list before anything is written, so a refusal leaves the
// result file untouched and the manager open.
void CDlgVantorMultPlot::OnSaveUpload() {
  if (m_run.m_bBusy)
    return;
  // The upload reads the frame files, not a drawing: a host without one is told, and the
  // results still reach the client.
  (void)EnsureDocumentOrSay(m_module.host);
  // The list is a member and may still hold rows from an attempt that was refused.
  m_listUpload.clear();
  auto refuse = [](int stringId, const std::string& name) {
    ShowInfoMsg(platform::text::format(ui::load_string(stringId).c_str(), name.c_str()));
  };
  for (ui::GridRow* row : m_batch.TickedFrameRows()) {
    const CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    if (IsOutputOn(OutputKind::kDwg) && node.m_strDwgState == kStateNotMade)
      return refuse(39031, node.m_strFileName);
    for (const PlottedKind& plotted : kPlottedKinds)
      if (IsOutputOn(plotted.kind) && node.Fields(plotted.slot).state == kStateNotMade)
        return refuse(plotted.missingStringId, node.m_strFileName);
    m_listUpload.push_back(row);
  }
  if (m_listUpload.empty()) {
    ShowInfoMsgRes(39028);
    return;
  }
  for (ui::GridRow* row : m_listUpload) {
    const CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    // Unlike refuse, this also selects the row, so the user lands on the frame to correct.
    auto stop = [&](const char* text) {
      ShowInfoMsg(platform::text::format(text, node.m_strFileName.c_str()));
      m_wndGrid.select(row);
    };
    // Must come before the test of the name alone, which would otherwise catch this case with the
    // wrong message.
    if (node.m_strDrawName.empty() && node.m_strDrawCode.empty())
      return stop("[%s]图纸名称或者图纸编号不能同时为空！");
    if (node.m_strDrawName.empty())
      return stop("[%s]图纸名称不能同时为空！");
    if (Settings().IsDrawCodeMust != 0 && node.m_strDrawCode.empty())
      return stop("[%s]图纸编号不能同时为空！");
    for (const PlottedKind& plotted : kPlottedKinds) {
      const CPlotNode::ConstSlot fields = node.Fields(plotted.slot);
      if (!IsOutputOn(plotted.kind) ||
          (plotted.fileJob == FileJobKind::kPlt && !(fields.set && fields.set->bPlotToFile)))
        continue;  // a PLT job without a set to plot to a file leaves no file
      // A kind with a file job has its path derived from the drawing's output path and the kind's
      // extension; the others carry it in the frame's own field.
      const std::string file =
          plotted.fileJob ? OutputFileOf(node.m_strOutDwgPath, plotted.extension) : fields.outText;
      if (!FileExists(file))
        return refuse(plotted.missingStringId, node.m_strDrawName);
    }
  }
  int count = 0;
  for (ui::GridRow* row : m_listUpload) {
    m_wndGrid.select(row);
    m_wndGrid.ensure_visible(row);
    const CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    // With PDF output off, the first pass lets a frame without a PDF through; here it is neither
    // written, coloured nor counted.
    if (node.Fields(PlotSetSlot::kPdf).state != kStateMade)
      continue;
    // The client reads a section's frames by the check's count: a frame the manager found
    // itself has no index there and would overwrite the check's frame 0.
    if (m_batch.IsCheckFrame(node) && !WritePlotResult(node)) {
      ShowInfoMsg(platform::text::format("[%s]的打印结果无法写入结果文件，未通知客户端。",
                                         node.m_strFileName.c_str()));
      return;
    }
    row->item(m_columns.fileName)->set_colours(kHandedBackColour, ui::kDefaultColour);
    ++count;
  }
  // One notice for the whole batch, sent after the last write so that the client finds the results
  // complete. With nothing counted the manager closes without a notice.
  if (count > 0)
    PostClientMessage(PLUGIN_NOTIFY_CHECK_DONE, 0, true);
  CloseManager();
}

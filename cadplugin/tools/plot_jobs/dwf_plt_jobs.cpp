// The DWF and PLT jobs: a file through the plotter of the set, or, for PLT, the device.
#include <cmath>

#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/tools/plot_jobs/plot_jobs.h"
#include "cadplugin/tools/plot_jobs/plot_session.h"

namespace cad = platform::cad;

namespace {

// What tells the two file jobs apart.
struct FileJobTraits {
  RotationRule rotation;
  PlotSetMessages setMessages;
  const char* fileFailed;   // the file was not written
  const char* sheetFailed;  // the sheet was not printed (PLT only)
  const char* plotFailed;   // a step of the plot failed: null shows the step's own box
};

// The null sheetFailed is never printed: a DWF job takes the file branch whatever bPlotToFile
// says.
constexpr FileJobTraits kDwfTraits{
    RotationRule::kLandscapeIsZero,
    {"设置打印驱动异常！", "设置纸张异常！", "设置打印样式异常[%s]！"},
    "生成打印文件异常！",
    nullptr,
    nullptr};
constexpr FileJobTraits kPltTraits{
    RotationRule::kLandscapeIsOne,
    {"\n设置打印驱动异常！\n", "\n设置纸张异常！\n", "\n设置打印样式异常[%s]！\n"},
    "\n生成打印文件异常！\n",
    "\n图纸打印异常！\n",
    "\n生成打印文件失败[plt]！\n"};

const FileJobTraits& TraitsOf(FileJobKind kind) {
  return kind == FileJobKind::kPlt ? kPltTraits : kDwfTraits;
}

}  // namespace

// Prepare has to run first, because it changes the corners in place and the PLT size is computed
// from the changed values. A preview leaves result at 0, yet the paper size and scale are still
// read after it.
int FilePlotJob::Plot(int window, cad::Point3d& corner1, cad::Point3d& corner2) {
  if (m_pPlotSet == nullptr)
    return 0;
  const FileJobTraits& traits = TraitsOf(m_kind);
  const bool plt = m_kind == FileJobKind::kPlt;
  PlotSession session(m_host, *m_pPlotSet);
  int result = 0;
  // The lambda gives the macros a scope to return from, so a failing step skips the rest and
  // reaches the one error report below.
  platform::Result<void> done = [&]() -> platform::Result<void> {
    ATELION_RETURN_IF_ERROR(session.Prepare(window, corner1, corner2, 0, m_nExtents,
                                            traits.rotation, traits.setMessages));
    if (m_nPreview != 0) {
      ATELION_RETURN_IF_ERROR(session.Preview());
    } else if (!plt || m_pPlotSet->bPlotToFile) {
      ATELION_ASSIGN_OR_RETURN(bool plotted, session.PlotToFile(m_strOutPath));
      // A false answer is not an error: its message is printed here and the sizes are still read.
      result = plotted ? 1 : 0;
      if (!plotted)
        m_host.print(traits.fileFailed);
    } else {
      ATELION_ASSIGN_OR_RETURN(bool printed, session.PlotToDevice());
      result = printed ? 1 : 0;
      if (!printed)
        m_host.print(traits.sheetFailed);
    }
    if (!plt)
      return session.ReadPaperAndScale(&m_dPlotWidth, &m_dPlotHeight, &m_dScaleRatio);
    // Read into a local, because a PLT job without a window reports a ratio of 1 whatever the
    // session answers.
    double ratio = 1;
    ATELION_RETURN_IF_ERROR(session.ReadPaperAndScale(&m_dPlotWidth, &m_dPlotHeight, &ratio));
    m_dScaleRatio = 1;
    if (window != 0) {
      m_dScaleRatio = ratio;
      // The absolute differences allow the corners in either order. A window of 840 by 594 at
      // ratio 0.5 gives 420 by 297, and rotation 1 swaps that to 297 by 420.
      m_dPlotWidth = std::fabs(corner2.x - corner1.x) * ratio;
      m_dPlotHeight = std::fabs(corner2.y - corner1.y) * ratio;
      ATELION_ASSIGN_OR_RETURN(int rotation, session.Rotation());
      if (rotation == 1)
        std::swap(m_dPlotWidth, m_dPlotHeight);
    }
    return platform::Success{};
  }();
  if (!done.ok()) {
    if (traits.plotFailed != nullptr)
      m_host.print(traits.plotFailed);
    else
      ShowAppMsgBox(done.error().message);
    return 0;
  }
  return result;
}

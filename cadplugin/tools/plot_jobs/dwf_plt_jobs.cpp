// The DWF and PLT jobs: a file through the plotter of the set, or, for PLT, the device.
#include <cmath>

#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/tools/plot_jobs/plot_jobs.h"
#include "cadplugin/tools/plot_jobs/plot_session.h"

namespace cad = platform::cad;

namespace {

constexpr PlotSetMessages kDwfMessages{"设置打印驱动异常！", "设置纸张异常！",
                                       "设置打印样式异常[%s]！"};
constexpr PlotSetMessages kPltMessages{"\n设置打印驱动异常！\n", "\n设置纸张异常！\n",
                                       "\n设置打印样式异常[%s]！\n"};

}  // namespace

int DwfPlotJob::Plot(int window, cad::Point3d& corner1, cad::Point3d& corner2) {
  if (m_pPlotSet == nullptr)
    return 0;
  PlotSession session(m_host, *m_pPlotSet);
  int result = 0;
  platform::Result<void> done = [&]() -> platform::Result<void> {
    ATELION_RETURN_IF_ERROR(session.Prepare(window, corner1, corner2, 0, m_nExtents,
                                            RotationRule::kLandscapeIsZero, kDwfMessages));
    if (m_nPreview != 0) {
      ATELION_RETURN_IF_ERROR(session.Preview());
    } else {
      ATELION_ASSIGN_OR_RETURN(bool plotted, session.PlotToFile(m_strOutPath));
      if (plotted)
        result = 1;
      else
        m_host.print("生成打印文件异常！");
    }
    return session.ReadPaperAndScale(&m_dPaperWidth, &m_dPaperHeight, &m_dScaleRatio);
  }();
  if (!done.ok()) {
    ShowAppMsgBox(done.error().message);
    return 0;
  }
  return result;
}

int PltPlotJob::Plot(int window, cad::Point3d& corner1, cad::Point3d& corner2) {
  if (m_pPlotSet == nullptr)
    return 0;
  PlotSession session(m_host, *m_pPlotSet);
  int result = 0;
  platform::Result<void> done = [&]() -> platform::Result<void> {
    ATELION_RETURN_IF_ERROR(session.Prepare(window, corner1, corner2, 0, m_nExtents,
                                            RotationRule::kLandscapeIsOne, kPltMessages));
    if (m_nPreview != 0) {
      ATELION_RETURN_IF_ERROR(session.Preview());
    } else if (m_pPlotSet->bPlotToFile) {
      ATELION_ASSIGN_OR_RETURN(bool plotted, session.PlotToFile(m_strOutPath));
      result = plotted ? 1 : 0;
      if (!plotted)
        m_host.print("\n生成打印文件异常！\n");
    } else {
      ATELION_ASSIGN_OR_RETURN(bool printed, session.PlotToDevice());
      result = printed ? 1 : 0;
      if (!printed)
        m_host.print("\n图纸打印异常！\n");
    }
    double ratio = 1;
    ATELION_RETURN_IF_ERROR(session.ReadPaperAndScale(&m_dPlotWidth, &m_dPlotHeight, &ratio));
    m_dScaleRatio = 1;
    if (window != 0) {
      m_dScaleRatio = ratio;
      m_dPlotWidth = std::fabs(corner2.x - corner1.x) * ratio;
      m_dPlotHeight = std::fabs(corner2.y - corner1.y) * ratio;
      ATELION_ASSIGN_OR_RETURN(int rotation, session.Rotation());
      if (rotation == 1)
        std::swap(m_dPlotWidth, m_dPlotHeight);
    }
    return platform::Success{};
  }();
  if (!done.ok()) {
    m_host.print("\n生成打印文件失败[plt]！\n");
    return 0;
  }
  return result;
}

// The batch plot manager's three output jobs for one title frame: a PDF, a DWF or a PLT
// file (or a printed sheet) of the frame's window, made with one plot-setting set
// applied to the active layout of the active drawing. The caller builds a job for one
// frame with the output path, sets the set (and, for a preview, the preview flag) and
// calls Plot; afterwards the job holds the paper size and the scale ratio of the plot.
//
// Plot answers 1 when the file was written or the sheet printed, 0 on a failure and
// after a preview; messages go to the command line. The corners are changed in place
// (converted to display coordinates, widened for PDF), so callers pass copies.
// Thread: the host's UI thread.
#pragma once

#include <string>

#include "cadplugin/tools/plot_jobs/adobe_pdf_wait.h"
#include "cadplugin/tools/plot_jobs/file_job_kind.h"
#include "cadplugin/tools/plot_set.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/host/host_api.h"

// How long a PDFCreator job may take before the wait for its message program gives up.
inline constexpr int kPdfCreatorWaitMs = 60000;

class PdfPlotJob {
 public:
  PdfPlotJob(platform::cad::Host& host, std::string strOutPath);
  int Plot(int window, platform::cad::Point3d& corner1, platform::cad::Point3d& corner2);

  std::string m_strOutPath;
  double m_dPaperWidth = 0;
  double m_dPaperHeight = 0;
  double m_dScaleRatio = 0;
  int m_nExtents = 1;
  const PlotSet* m_pPlotSet = nullptr;  // the caller's
  int m_nPreview = 0;
  // The configured default PDF driver ([PlotCheck] DefPdfDriver), taken from the loaded
  // plug-in when there is one.
  std::string m_strDefPdfDriver;
  // The Adobe PDF wait's rounds.
  PdfWaitSleep m_waitSleep = SleepForReal;
  int m_nPdfCreatorWaitMs = kPdfCreatorWaitMs;

 private:
  platform::cad::Host& m_host;
};

// The file jobs of a FileJobKind.
class FilePlotJob {
 public:
  FilePlotJob(platform::cad::Host& host, std::string strOutPath, FileJobKind kind)
      : m_strOutPath(std::move(strOutPath)), m_kind(kind), m_host(host) {}
  int Plot(int window, platform::cad::Point3d& corner1, platform::cad::Point3d& corner2);

  std::string m_strOutPath;
  // The paper's size; for PLT with a window, the plotted window's size at the plot's scale.
  double m_dPlotWidth = 0;
  double m_dPlotHeight = 0;
  double m_dScaleRatio = 0;  // PLT: 1 without a window
  int m_nExtents = 1;
  int m_nPreview = 0;
  const PlotSet* m_pPlotSet = nullptr;

 private:
  FileJobKind m_kind;
  platform::cad::Host& m_host;
};

class DwfPlotJob : public FilePlotJob {
 public:
  DwfPlotJob(platform::cad::Host& host, std::string strOutPath)
      : FilePlotJob(host, std::move(strOutPath), FileJobKind::kDwf) {}
};

class PltPlotJob : public FilePlotJob {
 public:
  PltPlotJob(platform::cad::Host& host, std::string strOutPath)
      : FilePlotJob(host, std::move(strOutPath), FileJobKind::kPlt) {}
};

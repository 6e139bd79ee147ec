// CFrameSearch: the title-frame search of the batch manager: the frames of a drawing row's
// drawing (every frame block, or those of a window the user picks) added as frame rows,
// the frame inside a window, and the fonts a drawing misses. It works in the host's
// current drawing.
// Thread: the host's UI thread.
#pragma once

#include <string>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/batch_plot/grid/frame_batch.h"
#include "cadplugin/tools/frame_finder/title_frame_finder.h"
#include "platform/cad/db/database.h"

class CFrameSearch {
 public:
  // The module and the batch outlive the search.
  CFrameSearch(CAcorelModule& module, CFrameBatch& batch);

  // The frames of the current drawing as frame rows under `drawingRow`, sorted by output
  // name.
  void SearchFrames(platform::ui::GridRow* drawingRow);
  // Author type 0 is the project's own frame blocks: the only kind searched.
  void RecognizeDrawingFrames(platform::ui::GridRow* drawingRow, int authorType);
  // The first frame block crossing the window, its texts in `out`.
  bool FindFrameInWindow(double x1, double y1, double x2, double y2, CFoundFrame* out);
  bool FindMissingFonts(const platform::cad::Database& db, std::string* text) const;

  // 1: the frames of a window the user picks, else every frame of the drawing.
  int m_nRecognitionMode = 0;

 private:
  const CPlotCheckSettings& Settings() const { return m_module.plotCheck; }

  CAcorelModule& m_module;
  CFrameBatch& m_batch;
  CDwgGridCtrl& m_wndGrid;
  const CFrameGridColumns& m_columns;
  CTitleFrameFinder m_frameFinder;
};

// The progress of a directory generation, while it lives: the host's progress meter and a
// small window "正在生成图纸目录" that shows the step and has a cancel button (Esc cancels
// too). The generation asks after each step whether the person cancelled: the window's
// messages are served then, so that a click reaches it.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/cad/host/host_api.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDC_DWG_DIR_PROGRESS_TEXT = 40012;

class CGenerationProgress {
 public:
  CGenerationProgress(platform::cad::Host& host, int steps);
  ~CGenerationProgress();
  CGenerationProgress(const CGenerationProgress&) = delete;
  CGenerationProgress& operator=(const CGenerationProgress&) = delete;

  // One step more is done; then true when the person has cancelled.
  bool StepAndAskCancelled();

 private:
  class Window;
  platform::cad::Host& m_host;
  int m_nSteps;
  int m_nDone = 0;
  std::unique_ptr<Window> m_window;
};

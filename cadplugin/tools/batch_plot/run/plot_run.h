// CPlotRun: the batch manager's plot run ("图纸打印") over the ticked frames of its batch,
// the preview of them ("效果预览"), and the PDFs that pdfFactory hands over through the
// clipboard after a run. A run goes drawing by drawing: it opens each (or works in the
// user's own, put back afterwards), stamps the frames, makes each output that is on and
// shows each frame's state in its row. While it is busy the manager turns every command
// away. It needs no window of its own: the manager's window is reached through
// IPlotRunWindow.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/batch_plot/batch/output_kinds.h"
#include "cadplugin/tools/batch_plot/grid/frame_batch.h"
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "cadplugin/tools/batch_plot/run/frame_stamps.h"
#include "cadplugin/tools/batch_plot/run/user_drawing.h"
#include "platform/cad/host/documents.h"

// What a run asks of the window it runs for; the window outlives the run.
class IPlotRunWindow {
 public:
  // The preview hides the window while the drawing is shown, and shows it again.
  virtual void ShowManager(bool shown) = 0;

 protected:
  virtual ~IPlotRunWindow() = default;
};

// A frame whose PDF pdfFactory puts on the clipboard: where the PDF goes, and the file
// that plot makes (its name, and not older than the plot).
struct CPdfWait {
  const CPlotNode* node = nullptr;
  std::string target;
  std::string fileName;
  std::filesystem::file_time_type since;
};

// The open document of a drawing path (compared ignoring case); null when it is not open.
platform::cad::Document* DocumentOfPath(platform::cad::Host& host, const std::string& path);
// Makes the document active again when it is still open.
void ActivateIfOpen(platform::cad::Host& host, const platform::cad::Document* document);

class CPlotRun {
 public:
  // The module, the store, the batch and the window outlive the run.
  CPlotRun(CAcorelModule& module, CPlotSetStore& store, CFrameBatch& batch, IPlotRunWindow& window);
  CPlotRun(const CPlotRun&) = delete;
  CPlotRun& operator=(const CPlotRun&) = delete;

  // "图纸打印": the ticked frames' outputs, after the set checks; a message at the end
  // that tells what was made and names the frames that failed.
  void Plot();
  // "效果预览": each output kind of each ticked frame in the host's preview, until Esc.
  void Preview();
  // A clipboard change: a PDF file list that pdfFactory left goes to the frame waiting
  // for it. `owner` opens the clipboard.
  void TakeClipboardPdf(platform::ui::Hwnd owner);
  // The node's PDF is no longer waited for (its row goes).
  void DropPdfWait(const CPlotNode* node);

  int m_bBusy = 0;
  // The frames of the run whose PDF pdfFactory is to hand over through the clipboard,
  // while it is not at its target; dropped when the run ends.
  std::vector<CPdfWait> m_arrPdfWaits;
  // The output options' line type scale, set in each drawing when on.
  double m_dLtScale = 1.0;
  int m_bSetLtScale = 0;
  // "1": the results are saved and uploaded after the run, as its message says.
  std::string m_strShowBtnSave = "0";
  // The stamps of the runs and previews; its sources may be replaced.
  CFrameStamper m_stamper;

 private:
  void SetStateCell(platform::ui::GridRow* row, int column, const char* state,
                    platform::ui::Colour colour);
  // The start the run and the preview share: ticked frames, a drawing for the host to stand
  // on and the set checks passed; false, said why, when they cannot go.
  bool ReadyToStart(const std::vector<platform::ui::GridRow*>& rows);
  // The set checks of the run and the preview, and each set's media completed.
  bool ValidateForRun(const std::vector<platform::ui::GridRow*>& rows);
  platform::cad::Document* PrepareDrawing(platform::ui::GridRow* drawing);
  // The drawing of a frame row made current for a run or a preview: the drawing before is
  // left when it is another one.
  platform::cad::Document* SwitchDrawing(platform::ui::GridRow* row,
                                         platform::ui::GridRow** currentDrawing,
                                         std::string* currentPath, std::string* currentLayout,
                                         platform::cad::Document* current);
  // A drawing the run opened is closed unsaved; the user's own gets back what the run
  // changed in it and stays open.
  void LeaveDrawing(const std::string& path);
  void ActivateIfOpen(const platform::cad::Document* document);
  platform::cad::Document* DocumentOfPath(const std::string& path) const;
  // What became of a frame's window: shown, not readable (the frame is passed over), or
  // without an area (the frame cannot be plotted: it fails).
  enum class WindowPlacement { kPlaced, kUnreadable, kNoArea };
  WindowPlacement PlacePlotWindow(platform::cad::Document& document, const CPlotNode& node,
                                  std::string* currentLayout, platform::cad::Point3d* lowerLeft,
                                  platform::cad::Point3d* upperRight);
  // The grid column and the node's state of an output.
  int ColumnOf(OutputKind kind) const;
  static std::string& StateOf(CPlotNode& node, OutputKind kind);
  // Each output of the row that is on is cancelled (the frame could not be plotted).
  void CancelOutputs(platform::ui::GridRow* row, CPlotNode& node);
  // The frame's drawing written from the window: false (and cancelled) when it was not.
  bool MakeDrawing(platform::cad::Document& document, platform::ui::GridRow* row, CPlotNode& node,
                   const std::string& drawingPath, const platform::cad::Point3d& lowerLeft,
                   const platform::cad::Point3d& upperRight);
  // The paper and scale of a plotted output.
  struct PlottedPaper {
    double width = 0;
    double height = 0;
    double scale = 0;
  };
  // One plotted output of the frame with its set (which the node has); its paper, or none
  // (and the output cancelled) when the job failed.
  std::optional<PlottedPaper> MakePlotted(platform::ui::GridRow* row, CPlotNode& node,
                                          const PlottedKind& plotted,
                                          const std::string& drawingPath,
                                          const platform::cad::Point3d& lowerLeft,
                                          const platform::cad::Point3d& upperRight);
  bool NeedsOutput(const CPlotNode& node) const;
  bool StampingOn() const;
  // Stamps the frame of the row in its drawing (locked meanwhile); the code or empty. None:
  // the stamp was refused (told on the command line).
  std::optional<std::string> StampFrame(platform::cad::Document& document,
                                        platform::ui::GridRow* row, const CPlotNode& node,
                                        const platform::cad::Point3d& lowerLeft,
                                        const platform::cad::Point3d& upperRight);
  // At the end of a run: a frame still waiting has no PDF, whatever its job answered.
  void DropPdfWaitsOfRun();
  // Plots the frames in order until one fails; each frame whose plotting began is added
  // to `reached`.
  void RunFrames(const std::vector<platform::ui::GridRow*>& plotList, std::string* currentPath,
                 std::vector<platform::ui::GridRow*>* reached);
  // After a run, an output of the row that is on: a made one whose file is not there is
  // cancelled. True when the output failed; *made is set when it is made (or printed).
  bool SettleOutput(platform::ui::GridRow* row, OutputKind kind, bool* made);
  // The run's last box: the closing message when frames were made, then the frames that
  // failed by name, and how many were left unplotted after them; empty when nothing was
  // plotted.
  std::string RunOutcomeMessage(const std::vector<platform::ui::GridRow*>& plotList,
                                const std::vector<platform::ui::GridRow*>& reached);
  bool IsOutputOn(OutputKind kind) const { return ::IsOutputOn(Settings(), kind); }
  const CPlotCheckSettings& Settings() const { return m_module.plotCheck; }

  CAcorelModule& m_module;
  CPlotSetStore& m_plotSettings;
  CFrameBatch& m_batch;
  CDwgGridCtrl& m_wndGrid;
  const CFrameGridColumns& m_columns;
  IPlotRunWindow& m_window;
  // The drawing a run or a preview is in, when the user had it open before (else null).
  std::unique_ptr<CUserDrawingState> m_pUserDrawing;
};

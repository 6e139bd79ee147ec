// CDlgVantorMultPlot: the batch plot and conversion manager, one modeless window per host
// (the module's plot-manager slot), from template 39131. It shows the batch the client
// handed over as drawing rows with their frames under them (its CFrameBatch), finds frames
// (CFrameSearch), plots them (CPlotRun) and hands the frames' results back to the client
// ("保存上传"). The window keeps the messages and the controls; the work is in those plain
// classes, which it owns. While a run is busy every button, menu and closing request is
// turned away. Closing deletes the frame records, destroys the window and empties the
// slot; the object itself is freed by the next command or the module's end.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/batch_plot/batch/output_kinds.h"
#include "cadplugin/tools/batch_plot/batch/plot_nodes.h"
#include "cadplugin/tools/batch_plot/grid/dwg_grid_ctrl.h"
#include "cadplugin/tools/batch_plot/grid/frame_batch.h"
#include "cadplugin/tools/batch_plot/grid/frame_grid_columns.h"
#include "cadplugin/tools/batch_plot/grid/frame_search.h"
#include "cadplugin/tools/batch_plot/manager_ids.h"
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "cadplugin/tools/batch_plot/run/plot_run.h"
#include "platform/cad/host/documents.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/frames/menu.h"

// The frame row's pop-up menu with every item, each with its picture.
platform::ui::Menu FrameRowMenu();

inline constexpr const char* kResultFolderName = "VantorPlotResult";
inline constexpr const char* kCloseQuestion =
    "确定要关闭管理器吗？\r\n说明：关闭管理器后软件会自动保存当前部分信息到缓存中。\r\n"
    "注意目前还不能保存图幅的打印状态和图幅页面设置信息。";

// Registers template 39131 and the manager's strings with the UI kit once.
void RegisterVantorPlotResources();

// What a set dialog answered for one output kind: the chosen name, whether "编辑设置"
// edited the kind's set, and that set.
struct CSetChoice {
  std::string name;
  int edited = 0;
  const PlotSet* set = nullptr;
};
// A frame's set of one kind after the frame edit or the batch settings: the edited set
// under the chosen name; else, while the kind is on, the store's set of that name (a name
// of no set keeps the frame's set).
void ApplySetChoice(const CPlotSetStore& store, bool kindOn, const CSetChoice& choice,
                    std::string& nodeName, std::unique_ptr<PlotSet>& nodeSet);

class CDlgVantorMultPlot : public platform::ui::Dialog,
                           public CToolWindow,
                           public IFrameGridOwner,
                           public IPlotRunWindow {
 public:
  // `owner`: the host's main frame.
  CDlgVantorMultPlot(CAcorelModule& module, platform::ui::Hwnd owner);
  ~CDlgVantorMultPlot() override;

  // IFrameGridOwner: a double click opens the frame's PDF.
  void OnRowDoubleClick(int index) override { OpenPdfResult(index); }
  // IPlotRunWindow.
  void ShowManager(bool shown) override { show(shown); }

  bool InitManager();
  // Commands of the buttons and the frame menu.
  // The frame edit (DlgMapEdit) of a frame row.
  void EditFrame(int index);
  void OpenPdfResult(int index);
  void OpenDwfResult(int index);
  void OpenPltResult(int index);
  void OpenResultFolder();
  void OnPreview();
  void OnExit();
  void OnSaveUpload();
  void OnSelectNone();
  // The sets of every ticked frame, chosen once (DlgDefaultPlotSetting).
  void OnBatchSettings();

  CDwgGridCtrl m_wndGrid;
  // Built with the grid by InitManager.
  CFrameGridColumns m_columns;
  // Read once by InitManager; the editor of "驱动模板" keeps a store of its own.
  CPlotSetStore m_plotSettings;
  // The members below work on the three above.
  CFrameBatch m_batch;
  CFrameSearch m_search;
  CPlotRun m_run;
  int m_bWithCheckResults = 0;
  std::string m_strShowBtnAuto = "0";
  std::string m_strBarCodeShowNum;

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  void on_cancel() override;
  bool on_command(int id, int notice) override;
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  // The other commands, run by on_command, window_proc and the frame menu.
  void ZoomToFrame(int index);
  void OnAutoRecognize();
  void OnPlot();
  void OnDrawClipboard();
  void OnAddFrameByWindow();
  // "拆分识别": the current drawing zoomed to its extents.
  void OnSplitRecognize();
  void OnContextMenu(platform::ui::Point screen);
  void OnSelectAll();
  void OnToggleSelectAll();
  void OnToggleExpandAll();
  void OnDeleteFrames();
  void OnLocateFrame();
  void OnDriverTemplate();
  void OnOutputOptions();

  void OpenKindResult(int index, OutputKind kind);
  void CloseManager();
  platform::cad::Document* DocumentOfPath(const std::string& path) const;
  void LeaveClipboardChain();
  // Writes the plot keys of a frame the check listed; false when the profile refused.
  bool WritePlotResult(const CPlotNode& node);
  bool IsOutputOn(OutputKind kind) const { return ::IsOutputOn(Settings(), kind); }
  const CPlotCheckSettings& Settings() const { return m_module.plotCheck; }

  CAcorelModule& m_module;
  std::vector<platform::ui::GridRow*> m_listUpload;
  // The next clipboard viewer of the chain the manager joins while its window exists.
  platform::ui::Hwnd m_hNextViewer = platform::ui::kNoWindow;
  bool m_bInViewerChain = false;
};

// The manager of the loaded module, or null while none is open.
CDlgVantorMultPlot* VantorMultPlot();
// Frees a manager closed before.
void FreeClosedVantorMultPlot();

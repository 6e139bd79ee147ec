// CDlgDwgCheck: the drawing-standard check window (template 29278 "设计标准检查"). It
// checks every drawing the client listed in "TmpCmdData.ini": the title frames with their
// configured columns, the layers against the standard list and the fonts, shown on three
// tabs, and sums them up. 应用 writes "TmpResultData.ini" and starts the batch plot
// manager; 关闭 deletes "TmpCmdData.ini". One window at a time (the module's slot).
// Thread: the host's UI thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/row_images.h"
#include "cadplugin/tools/dwg_check/check_columns.h"
#include "cadplugin/tools/dwg_check/check_results.h"
#include "cadplugin/tools/dwg_check/frame_collection.h"
#include "cadplugin/tools/dwg_check/standard_checks.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/reactors.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/grid.h"
#include "platform/ui/dialogs/tab_window.h"

inline constexpr int IDD_DWG_CHECK = 29278;
inline constexpr int IDC_DWG_CHECK_SUMMARY = 41052;
inline constexpr int IDC_DWG_CHECK_GRID_RECT = 40011;
inline constexpr int IDC_DWG_CHECK_APPLY = 40047;
inline constexpr int IDC_DWG_CHECK_FRAMES = 191;
inline constexpr int IDC_DWG_CHECK_LAYERS = 192;
inline constexpr int IDC_DWG_CHECK_FONTS = 190;

void RegisterDwgCheckResources();

class CDlgDwgCheck;

// A grid of the check window: a double click on a frame row zooms to the frame.
class CDwgCheckGridCtrl : public platform::ui::Grid {
 public:
  CDlgDwgCheck* m_pOwner = nullptr;

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;
};

class CDlgDwgCheck : public platform::ui::Dialog, public CToolWindow {
 public:
  CDlgDwgCheck(CAcorelModule& module, platform::ui::Hwnd parent);
  ~CDlgDwgCheck() override;

  // Lists the drawings of "TmpCmdData.ini" and starts their check, which runs in steps
  // on the window's timer: between them the host answers its control socket, runs what
  // it is sent and pumps the window's own clicks.
  void LoadFileList();
  // Whether the check started by LoadFileList is still running.
  bool Checking() const { return m_bChecking; }
  void UpdateSummary();
  // 1 and more when frames were written; an error when the file could not be (the old
  // results stay).
  platform::Result<int> WriteCheckResults();
  void ShowFrame(const platform::ui::GridRow* row);
  // A double click on a frame row: the frame is shown, or, while the check runs, once it
  // is done.
  void OnFrameDoubleClick(const platform::ui::GridRow* row);

  CDwgCheckGridCtrl& frameGrid() { return m_gridFrames; }
  CDwgCheckGridCtrl& layerGrid() { return m_gridLayers; }
  CDwgCheckGridCtrl& fontGrid() { return m_gridFonts; }
  platform::ui::TabWindow& tabs() { return m_tabs; }
  const CheckCounts& counts() const { return m_counts; }

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, int notice) override;
  void on_cancel() override;
  void on_timer(platform::ui::Uint id) override;
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  // The check's steps: the next drawing opened and its frame references listed, or more
  // of its frames read (its layers and fonts with the last), until a step's time is up.
  void CheckStep();
  void OpenNextDrawing();
  void ReadDrawing(std::chrono::steady_clock::time_point until);
  // Closes the drawing just checked when the check opened it, and goes on to the next.
  void LeaveDrawing();
  // The sums, and the buttons clicked during the check.
  void FinishCheck();
  void OnApply();
  void OnChangeActiveTab(int index);
  void AddFrameRows(platform::ui::GridRow* drawingRow, size_t firstFrame);
  void CheckLayers(const platform::cad::Database& db, platform::ui::GridRow* drawingRow);
  void CheckFonts(const platform::cad::Database& db, platform::ui::GridRow* drawingRow);
  // Frees the frames, gives up the module's slot and destroys the window.
  void CloseCheck();

  // Told while the check runs: a command that starts may change the drawing being read,
  // and a drawing closed meanwhile is read no further.
  class CheckWatch : public platform::cad::EditorReactor {
   public:
    explicit CheckWatch(CDlgDwgCheck& owner) : m_owner(owner) {}
    void command_will_start(std::string_view globalName) override;
    void document_to_be_destroyed(platform::cad::Document& document) override;

   private:
    CDlgDwgCheck& m_owner;
  };
  void Watch(bool on);

  CAcorelModule& m_module;
  // While the check runs, a click on 应用 or 关闭, or a double click on a frame, waits
  // until the check is done (0: none; the last wins).
  bool m_bChecking = false;
  // The drawing being checked: its place in the list, whether it was open before, its
  // document while its frames are read, and its first frame.
  size_t m_nCheckFile = 0;
  bool m_bCheckFileWasOpen = false;
  platform::cad::Document* m_pCheckDocument = nullptr;
  bool m_bCheckDocumentGone = false;
  size_t m_nFirstFrame = 0;
  CheckWatch m_watch{*this};
  bool m_bWatching = false;
  int m_nPendingButton = 0;
  const platform::ui::GridRow* m_pPendingFrame = nullptr;
  CheckColumns m_columns;
  FrameSettings m_settings;
  StandardLayers m_layers;
  std::unique_ptr<FrameCollector> m_collector;
  CheckCounts m_counts;
  int m_nActiveTab = 0;
  int m_nExtentsColumn = 0;
  int m_nNodeTypeColumn = 0;
  std::vector<std::string> m_fileNames, m_filePaths, m_fileIds;
  platform::ui::TabWindow m_tabs;
  platform::ui::Control m_pages[3];
  CDwgCheckGridCtrl m_gridFrames, m_gridLayers, m_gridFonts;
};

// The window the check closed, kept until the next command: a handler that closed its
// own window must not free the object it runs in.
std::unique_ptr<CToolWindow>& RetiredCheckWindow();

// The module's check window, or null.
CDlgDwgCheck* DwgCheckWindow();

// The command CommandDwgCheck: makes, places and fills the check window, or brings the
// open one forward.
void CmdCommandDwgCheck();

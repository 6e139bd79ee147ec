// CDlgVantorMultPlot: the batch plot and conversion manager, one modeless window per host
// (the module's plot-manager slot), from template 39131. It shows the batch the client
// handed over as drawing rows with their frames under them, and hands the frames' results
// back to the client ("保存上传"). While a run is busy every button, menu and closing
// request is turned away. Closing deletes the frame records, destroys the window and
// empties the slot; the object itself is freed by the next command or the module's end.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadplugin/core/acorel_module.h"
#include "cadplugin/tools/batch_plot/dwg_grid_ctrl.h"
#include "cadplugin/tools/batch_plot/frame_stamps.h"
#include "cadplugin/tools/batch_plot/plot_nodes.h"
#include "cadplugin/tools/batch_plot/plot_set_store.h"
#include "cadplugin/tools/batch_plot/user_drawing.h"
#include "cadplugin/tools/frame_finder/title_frame_finder.h"
#include "platform/cad/host/documents.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/frames/menu.h"

inline constexpr int IDD_VANTOR_MULT_PLOT = 39131;
inline constexpr int IDC_AUTO_FIND = 39260;
inline constexpr int IDC_WINDOW_ADD = 39236;
inline constexpr int IDC_PREVIEW = 39238;
inline constexpr int IDC_PLOT = 39237;
inline constexpr int IDC_DELETE_FRAMES = 39239;
inline constexpr int IDC_BATCH_SET = 39257;
inline constexpr int IDC_SELECT_ALL = 39261;
inline constexpr int IDC_SELECT_NONE = 39262;
inline constexpr int IDC_DRIVER = 39235;
inline constexpr int IDC_OPTIONS = 39993;
inline constexpr int IDC_SPLIT_FIND = 40010;
inline constexpr int IDC_GRID_PLACE = 40011;
inline constexpr int IDC_LOCATE = 39240;
inline constexpr int IDC_TOGGLE_SELECT = 40022;
inline constexpr int IDC_TOGGLE_EXPAND = 40027;
// The frame row's pop-up menu.
inline constexpr int ID_FRAME_EDIT = 39770;
inline constexpr int ID_FRAME_DELETE = 39771;
inline constexpr int ID_FRAME_LOCATE = 39773;
inline constexpr int ID_VIEW_DWF = 39780;
inline constexpr int ID_VIEW_PDF = 39781;
inline constexpr int ID_VIEW_PLT = 39782;
inline constexpr int ID_RESULT_FOLDER = 39894;
// The frame row's pop-up menu with every item, each with its picture.
platform::ui::Menu FrameRowMenu();

inline constexpr const char* kResultFolderName = "VantorPlotResult";
inline constexpr const char* kCloseQuestion =
    "确定要关闭管理器吗？\r\n说明：关闭管理器后软件会自动保存当前部分信息到缓存中。\r\n"
    "注意目前还不能保存图幅的打印状态和图幅页面设置信息。";

// Registers template 39131 and the manager's strings with the UI kit once.
void RegisterVantorPlotResources();

enum class OutputKind { kDwg, kPlt, kPdf, kDwf };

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
void ApplySetChoice(const DlgPlotSetting& store, bool kindOn, const CSetChoice& choice,
                    std::string& nodeName, std::unique_ptr<PlotSet>& nodeSet);

// A frame whose PDF pdfFactory puts on the clipboard: where the PDF goes, and the file
// that plot makes (its name, and not older than the plot).
struct CPdfWait {
  const CPlotNode* node = nullptr;
  std::string target;
  std::string fileName;
  std::filesystem::file_time_type since;
};

class CDlgVantorMultPlot : public platform::ui::Dialog, public CToolWindow {
 public:
  // `owner`: the host's main frame.
  CDlgVantorMultPlot(CAcorelModule& module, platform::ui::Hwnd owner);
  ~CDlgVantorMultPlot() override;

  bool InitManager();
  void LoadBatchWithCheckResults();
  void RefreshGrid();
  void RemoveFrameRows(platform::ui::GridRow* drawingRow);
  void DeleteRow(int index);
  void ZoomToFrame(int index);
  // The frame edit (DlgMapEdit) of a frame row.
  void EditFrame(int index);
  void OpenPdfResult(int index);
  void OpenDwfResult(int index);
  void OpenPltResult(int index);
  void OpenResultFolder();
  void DeleteAllNodes();
  // A node for a found frame, named and placed in the result folder.
  std::unique_ptr<CPlotNode> CreateNode(const CFoundFrame& frame) const;
  // A frame row for the node under the drawing row; the manager keeps the node.
  platform::ui::GridRow* AddFrameRow(platform::ui::GridRow* drawingRow,
                                     std::unique_ptr<CPlotNode> node);

  // The frame search.
  void SearchFrames(platform::ui::GridRow* drawingRow);
  void RecognizeDrawingFrames(platform::ui::GridRow* drawingRow, int authorType);
  bool FindFrameInWindow(double x1, double y1, double x2, double y2, CFoundFrame* out);
  // Marks the other frame rows of the same output name or frame drawing path.
  bool CheckDuplicateFrame(const std::string& outputName, int index);
  bool FindMissingFonts(const platform::cad::Database& db, std::string* text) const;

  // Handlers.
  void OnAutoRecognize();
  void OnPlot();
  void OnPreview();
  void OnDrawClipboard();
  void OnAddFrameByWindow();
  // "拆分识别": the current drawing zoomed to its extents.
  void OnSplitRecognize();
  void OnExit();
  void OnSaveUpload();
  void OnContextMenu(platform::ui::Point screen);
  void OnSelectAll();
  void OnSelectNone();
  void OnToggleSelectAll();
  void OnToggleExpandAll();
  void OnDeleteFrames();
  void OnLocateFrame();
  // The sets of every ticked frame, chosen once (DlgDefaultPlotSetting).
  void OnBatchSettings();
  void OnDriverTemplate();
  void OnOutputOptions();

  // The kind's setting is "1" and its run-time switch is on.
  bool IsOutputOn(OutputKind kind) const;
  // The ticked frame rows with a node, in grid order.
  std::vector<platform::ui::GridRow*> TickedFrameRows() const;
  bool IsFrameRow(const platform::ui::GridRow* row) const;
  // Writes the plot keys of a frame the check listed; false when the profile refused.
  bool WritePlotResult(const CPlotNode& node);

  CDwgGridCtrl m_wndGrid;
  std::vector<std::string> m_arrFileNames, m_arrLocalFiles, m_arrFileIds, m_arrFileVers;
  int m_bWithCheckResults = 0;
  // The frames of the run whose PDF pdfFactory is to hand over through the clipboard,
  // while it is not at its target; dropped when the run ends.
  std::vector<CPdfWait> m_arrPdfWaits;
  int m_bBusy = 0;
  DlgPlotSetting m_plotSettings;
  std::string m_strShowBtnSave = "0";
  std::string m_strShowBtnAuto = "0";
  int m_nColFileName = 0, m_nColSelect = 0, m_nColDrawName = 1, m_nColPageNum = -1,
      m_nColPageSize = -1, m_nColFoldA1 = -1, m_nColDrawCode = 2, m_nColDwg = 3, m_nColPlt = 4,
      m_nColPdf = 5, m_nColDwf = 6, m_nColFilePath = 7, m_nColExtents = 8, m_nColNodeType = -1,
      m_nColFileId = -1, m_nColFileVer = -1, m_nColLayout = -1, m_nColWarning = -1;
  double m_dLtScale = 1.0;
  int m_bSetLtScale = 0;
  std::filesystem::path m_strResultFolder;
  std::string m_strBarCodeShowNum;
  std::vector<platform::ui::GridRow*> m_listUpload;
  int m_nRecognitionMode = 0;
  // The frame records shown by the grid's frame rows (their row data).
  std::vector<std::unique_ptr<CPlotNode>> m_nodes;
  // The nodes of frames the drawing check listed: only these have their index in the
  // check's results.
  std::set<const CPlotNode*> m_checkNodes;
  CTitleFrameFinder m_frameFinder;
  // The stamps of the runs and previews; its sources may be replaced.
  CFrameStamper m_stamper;

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  void on_cancel() override;
  bool on_command(int id, int notice) override;
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  void BuildColumns();
  void FillFrameCells(platform::ui::GridRow& row, const CPlotNode& node);
  void FreeNode(platform::ui::GridRow* row);
  void OpenKindResult(int index, OutputKind kind);
  void CloseManager();
  // The open document of a drawing path (compared ignoring case); null when it is not open.
  platform::cad::Document* DocumentOfPath(const std::string& path) const;
  // The drawing of a frame row made current for a run or a preview: the drawing before is
  // left when it is another one.
  platform::cad::Document* SwitchDrawing(platform::ui::GridRow* row,
                                         platform::ui::GridRow** currentDrawing,
                                         std::string* currentPath, std::string* currentLayout,
                                         platform::cad::Document* current);
  void LeaveClipboardChain();
  void SetStateCell(platform::ui::GridRow* row, int column, const char* state,
                    platform::ui::Colour colour);
  // The set checks of the run and the preview, and each set's media completed.
  bool ValidateForRun(const std::vector<platform::ui::GridRow*>& rows);
  platform::cad::Document* PrepareDrawing(platform::ui::GridRow* drawing);
  // A drawing the run opened is closed unsaved; the user's own gets back what the run
  // changed in it and stays open.
  void LeaveDrawing(const std::string& path);
  // Makes the document active again when it is still open.
  void ActivateIfOpen(const platform::cad::Document* document);
  bool PlacePlotWindow(platform::cad::Document& document, const CPlotNode& node,
                       std::string* currentLayout, platform::cad::Point3d* lowerLeft,
                       platform::cad::Point3d* upperRight);
  bool NeedsOutput(const CPlotNode& node) const;
  bool StampingOn() const;
  // Stamps the frame of the row in its drawing (locked meanwhile); the code or empty.
  std::string StampFrame(platform::cad::Document& document, platform::ui::GridRow* row,
                         const CPlotNode& node, const platform::cad::Point3d& lowerLeft,
                         const platform::cad::Point3d& upperRight);
  void DropPdfWait(const CPlotNode* node);
  // At the end of a run: a frame still waiting has no PDF, whatever its job answered.
  void DropPdfWaitsOfRun();
  void RunFrames(const std::vector<platform::ui::GridRow*>& plotList, std::string* currentPath,
                 bool* produced);
  const CPlotCheckSettings& Settings() const { return m_module.plotCheck; }

  CAcorelModule& m_module;
  // The drawing a run or a preview is in, when the user had it open before (else null).
  std::unique_ptr<CUserDrawingState> m_pUserDrawing;
  // The next clipboard viewer of the chain the manager joins while its window exists.
  platform::ui::Hwnd m_hNextViewer = platform::ui::kNoWindow;
  bool m_bInViewerChain = false;
};

// The manager of the loaded module, or null while none is open.
CDlgVantorMultPlot* VantorMultPlot();
// Frees a manager closed before.
void FreeClosedVantorMultPlot();

/*
 * Takes the ticked frames of the grid through a plot run or a preview: checks them, opens their
 * drawings in turn, sets the plot window, stamps the barcode and makes the outputs that are on.
 * Plot goes through ReadyToStart, RunFrames, DropPdfWaitsOfRun and RunOutcomeMessage; Preview
 * shares the opening, window and stamping steps. Results go into the frame's node and its grid
 * cells. A drawing the user had open is kept in m_pUserDrawing and restored, while one opened here
 * is closed between drawings. Plots through pdfFactory wait in m_arrPdfWaits until
 * TakeClipboardPdf moves their files.
 */
#include "cadplugin/tools/batch_plot/run/plot_run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/view_text.h"
#include "cadplugin/tools/batch_plot/plot_sets/set_validation.h"
#include "cadplugin/tools/batch_plot/run/frame_stamps.h"
#include "cadplugin/tools/frame_window.h"
#include "cadplugin/tools/plot_jobs/pdf_factory_file.h"
#include "cadplugin/tools/plot_jobs/plot_jobs.h"
#include "platform/cad/base/tag.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/fs/file_ops.h"
#include "platform/text/format.h"
#include "platform/win/clipboard.h"
#include "platform/win/clipboard_viewers.h"

namespace ui = platform::ui;
namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr ui::Colour kDoneGreen = ui::rgb(113, 227, 147);
constexpr ui::Colour kFailedRed = ui::rgb(255, 0, 0);
constexpr ui::Colour kResetWhite = ui::rgb(255, 255, 255);
// The end of a run with frames that failed: their names follow, one a line.
constexpr const char* kFramesFailed = "以下图幅打印失败，已取消：";
constexpr const char* kFramesLeft = "\n\n打印已中止，其余%d个图幅未打印。";

// With an error_code, exists() does not throw on a file system error; it answers false, so a path
// that cannot be looked at counts as not there.
bool FileThere(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

// Takes the write lock itself. The callers use it after PrepareDrawing and StampFrame have
// released theirs.
void SetStampLayers(cad::Document& document, bool on) {
  document.lock_for_write();
  SetLayerOn(document.database(), kStampLayer, on);
  SetLayerOn(document.database(), kSignPlaceholderLayer, on);
  document.unlock();
}

// A job's full plot preview of the window; nothing for a frame without a set of the kind.
template <class Job>
void PreviewWith(Job job, const PlotSet* set, cad::Point3d lowerLeft, cad::Point3d upperRight) {
  // A name whose set is gone is passed over in a preview, where RunFrames ends the run.
  if (set == nullptr)
    return;
  job.m_pPlotSet = set;
  job.m_nPreview = 1;
  (void)job.Plot(1, lowerLeft, upperRight);  // a preview makes nothing; a failure is told by it
}

}  // namespace

// Paths are compared without regard to case. The document stays owned by the host's manager, and
// null means that it is not open.
cad::Document* DocumentOfPath(cad::Host& host, const std::string& path) {
  for (const auto& document : host.documents().documents())
    if (EqualNoCase(document->file_name().string(), path))
      return document.get();
  return nullptr;
}

// Compares addresses and does not look into `document`, so a pointer to a drawing closed in the
// meantime does no harm. Plot relies on this for the drawing that was active before its run.
void ActivateIfOpen(cad::Host& host, const cad::Document* document) {
  cad::DocumentManager& documents = host.documents();
  for (const std::unique_ptr<cad::Document>& open : documents.documents())
    if (open.get() == document)
      documents.activate(open.get());
}

CPlotRun::CPlotRun(CAcorelModule& module, CPlotSetStore& store, CFrameBatch& batch,
                   IPlotRunWindow& window)
    : m_module(module),
      m_plotSettings(store),
      m_batch(batch),
      m_wndGrid(batch.Grid()),
      m_columns(batch.Columns()),
      m_window(window) {}

cad::Document* CPlotRun::DocumentOfPath(const std::string& path) const {
  return ::DocumentOfPath(m_module.host, path);
}

// Changes what the grid shows and nothing else; callers set the node's state themselves. A column
// the row does not have is ignored.
void CPlotRun::SetStateCell(ui::GridRow* row, int column, const char* state, ui::Colour colour) {
  if (column < 0 || column >= row->item_count())
    return;
  row->item(column)->set_text(state);
  row->item(column)->set_colours(colour, ui::kDefaultColour);
  m_wndGrid.invalidate();
}

// Stops at the first frame with a message, so one bad frame keeps the whole list from starting.
bool CPlotRun::ValidateForRun(const std::vector<ui::GridRow*>& rows) {
  cad::Host& host = m_module.host;
  cad::plot::PlotSettingsValidator& validator = host.plot_service().validator();
  const std::vector<std::string> devices = GetPlotDeviceNames(validator);
  const CPlotKindsOn on{IsOutputOn(OutputKind::kPlt), IsOutputOn(OutputKind::kPdf),
                        IsOutputOn(OutputKind::kDwf)};
  for (ui::GridRow* row : rows) {
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    const std::string message = ValidateFrameSets(node, on, devices, Settings().DefPdfDriver);
    if (!message.empty()) {
      ShowInfoMsg(message);
      return false;
    }
    // Sets of kinds that are off, and frames without a set, are passed over here.
    for (const PlottedKind& plotted : kPlottedKinds)
      if (PlotSet* set = IsOutputOn(plotted.kind) ? node.Fields(plotted.slot).set.get() : nullptr)
        ResolveCanonicalMediaName(m_plotSettings, validator, Settings().T0_BlockName, *set);
  }
  return true;
}

// The common gate of Plot and Preview. The first check that fails ends it, so the sets are
// validated once the host has a drawing.
bool CPlotRun::ReadyToStart(const std::vector<ui::GridRow*>& rows) {
  if (rows.empty()) {
    ShowInfoMsgRes(39030);
    return false;
  }
  // Both open the frames' drawings themselves: a blank drawing only keeps the host from
  // standing without one, and a host that cannot make one cannot open them either.
  if (!EnsureDocumentOrSay(m_module.host))
    return false;
  return ValidateForRun(rows);
}

cad::Document* CPlotRun::PrepareDrawing(ui::GridRow* drawing) {
  cad::Host& host = m_module.host;
  const std::string path = drawing->item(m_columns.filePath)->text();
  // Looked up before the opening call. If the same document is found afterwards, it was the user's
  // before the run, and LeaveDrawing must restore it, not close it.
  cad::Document* usersOwn = DocumentOfPath(path);
  (void)ActivateOrOpenDwg(m_module, path, 1);  // the document looked up below decides
  cad::Document* document = DocumentOfPath(path);
  if (document == nullptr)
    return nullptr;
  if (document == usersOwn)
    m_pUserDrawing = std::make_unique<CUserDrawingState>(host, *document);
  // EraseSignPlaceholders works on the host's current drawing and counts on its caller's write
  // lock, so activating and locking come first.
  host.documents().activate(document);
  document->lock_for_write();
  SetLayerOn(document->database(), "SYN_TK", true);
  host.send_string_to_execute(document, "UCS W\n", false, true);
  if (Settings().HalfPDU == 1)
    m_stamper.EraseSignPlaceholders(m_plotSettings, host);
  document->unlock();
  return document;
}

// A frame row has its drawing as parent; a row without one is its own drawing. Frames of the same
// drawing in a row share the open document. A null `current` means the last opening failed, and
// the drawing is then tried again for the next frame.
cad::Document* CPlotRun::SwitchDrawing(ui::GridRow* row, ui::GridRow** currentDrawing,
                                       std::string* currentPath, std::string* currentLayout,
                                       cad::Document* current) {
  ui::GridRow* drawing = row->parent() ? row->parent() : row;
  if (drawing == *currentDrawing && current != nullptr)
    return current;
  if (!currentPath->empty())
    LeaveDrawing(*currentPath);
  *currentDrawing = drawing;
  *currentPath = drawing->item(m_columns.filePath)->text();
  // Layouts of two drawings can bear the same name. Without the clearing, PlacePlotWindow would
  // take the new drawing's layout for already set.
  currentLayout->clear();
  return PrepareDrawing(drawing);
}

// The kept state is dropped after the restore. If it stayed, the next drawing opened by the run
// would be taken for the user's and left open.
void CPlotRun::LeaveDrawing(const std::string& path) {
  if (m_pUserDrawing) {
    m_pUserDrawing->Restore();
    m_pUserDrawing.reset();
    return;
  }
  (void)CloseOpenDwg(m_module, path);  // one that stays open is in sight, unsaved
}

void CPlotRun::ActivateIfOpen(const cad::Document* document) {
  ::ActivateIfOpen(m_module.host, document);
}

// Both refusals come before the layout or view is touched. RunFrames skips a frame with unreadable
// extents but ends the run at one without area; Preview passes over both.
CPlotRun::WindowPlacement CPlotRun::PlacePlotWindow(cad::Document& document, const CPlotNode& node,
                                                    std::string* currentLayout,
                                                    cad::Point3d* lowerLeft,
                                                    cad::Point3d* upperRight) {
  cad::Host& host = m_module.host;
  if (!ParseExtents(node.m_strExtents, lowerLeft, upperRight))
    return WindowPlacement::kUnreadable;
  if (!ExtentsHaveArea(node.m_strExtents)) {
    host.print(platform::text::format("\n==错误：图幅[%s]的打印范围[%s]不是有效的窗口\n",
                                      node.m_strFileName.c_str(), node.m_strExtents.c_str()));
    return WindowPlacement::kNoArea;
  }
  // The caller's currentLayout carries over from frame to frame, so a layout is switched just when
  // it changes. The switch goes before the zoom, which is meant for the new layout.
  if (node.m_strLayout != *currentLayout) {
    document.lock_for_write();
    (void)host.layouts().set_current_layout(document, node.m_strLayout);  // read from this drawing
    document.unlock();
    *currentLayout = node.m_strLayout;
  }
  ZoomToWindow(host, lowerLeft->x, lowerLeft->y, upperRight->x, upperRight->y);
  // A scale the host refuses (none above 0) leaves the drawing's own: the plot says so.
  if (m_bSetLtScale && !host.set_variable("LTSCALE", cad::dxf::format_real(m_dLtScale)))
    host.print(platform::text::format("\n设置线型比例LTSCALE[%s]异常！\n",
                                      cad::dxf::format_real(m_dLtScale).c_str()));
  return WindowPlacement::kPlaced;
}

int CPlotRun::ColumnOf(OutputKind kind) const {
  return ColumnOfKind(m_columns, kind);
}

// A drawing output keeps its state in a field of its own; the plotted kinds keep theirs in a slot.
// The slot's state refers into the node, so the reference returned here outlives the temporary
// slot.
std::string& CPlotRun::StateOf(CPlotNode& node, OutputKind kind) {
  return kind == OutputKind::kDwg ? node.m_strDwgState
                                  : node.Fields(PlottedKindOf(kind).slot).state;
}

// Marks the outputs the frame was due: kinds that are on and, apart from the DWG, have a set
// named. Both callers return from RunFrames right after, and RunOutcomeMessage then lists the
// frame as failed.
void CPlotRun::CancelOutputs(ui::GridRow* row, CPlotNode& node) {
  for (OutputKind kind : kRunOrder) {
    if (!IsOutputOn(kind) ||
        (kind != OutputKind::kDwg && node.Fields(PlottedKindOf(kind).slot).name.empty()))
      continue;
    StateOf(node, kind) = kStateCancelled;
    SetStateCell(row, ColumnOf(kind), kStateCancelled, kFailedRed);
  }
}

bool CPlotRun::StampingOn() const {
  return m_plotSettings.m_stamp.nBarcodeOn == 1;
}

std::optional<std::string> CPlotRun::StampFrame(cad::Document& document, ui::GridRow* row,
                                                const CPlotNode& node,
                                                const cad::Point3d& lowerLeft,
                                                const cad::Point3d& upperRight) {
  ui::GridRow* drawing = row->parent() ? row->parent() : row;
  const ui::GridItem* fileId = drawing->item(m_columns.fileId);
  // A missing cell gives 0, and so does a text that does not start with a number.
  const long number = fileId ? std::strtol(fileId->text().c_str(), nullptr, 10) : 0;
  // Held across the stamping, since the stamper draws and erases without locking.
  document.lock_for_write();
  // CreateFrameStamp reads the frame's name and code from the shared store for the QR text, so
  // they must be set for this frame before the call.
  m_plotSettings.strFrameCode = node.m_strDrawCode;
  m_plotSettings.strFrameName = node.m_strDrawName;
  std::optional<std::string> code = m_stamper.CreateFrameStamp(
      m_plotSettings, m_module.host, lowerLeft, upperRight, number, Settings().Bar2dContent);
  document.unlock();
  if (!code)
    m_module.host.print(
        platform::text::format("\n==错误：图纸的文件ID[%ld]超出条码的6位数字，图幅[%s]不予盖章\n",
                               number, node.m_strFileName.c_str()));
  return code;
}

// Looks at the plotted kinds alone: a missing DWG does not count. A state other than kStateMade
// does, be it empty or cancelled.
bool CPlotRun::NeedsOutput(const CPlotNode& node) const {
  return std::any_of(
      std::begin(kPlottedKinds), std::end(kPlottedKinds), [&](const PlottedKind& plotted) {
        return IsOutputOn(plotted.kind) && node.Fields(plotted.slot).state != kStateMade;
      });
}

void CPlotRun::DropPdfWait(const CPlotNode* node) {
  std::erase_if(m_arrPdfWaits, [node](const CPdfWait& wait) { return wait.node == node; });
}

// Settles the waits left at the end of a run. A wait whose target exists is simply dropped; for
// the others the state MakePlotted set to made turns to cancelled. It has to come before
// RunOutcomeMessage, which reads these states.
void CPlotRun::DropPdfWaitsOfRun() {
  for (const CPdfWait& wait : m_arrPdfWaits) {
    if (FileThere(wait.target))
      continue;
    for (ui::GridRow* row : m_wndGrid.AllRows()) {
      // The node is looked for among the grid's rows by address, and wait.node itself is not
      // followed, so a row that has gone is just not found.
      CPlotNode* node = CDwgGridCtrl::NodeOf(row);
      if (node != wait.node)
        continue;
      const CPlotNode::Slot pdf = node->Fields(PlotSetSlot::kPdf);
      pdf.state = kStateCancelled;
      pdf.outText.clear();
      SetStateCell(row, m_columns.pdf, kStateCancelled, kFailedRed);
    }
  }
  m_arrPdfWaits.clear();
}

// Runs the checks first: repeated frames, ReadyToStart, then a name or code for each frame. A
// check that fails returns before a frame is plotted or the busy flag is set.
void CPlotRun::Plot() {
  if (m_bBusy)
    return;
  cad::Host& host = m_module.host;
  const CPlotCheckSettings& s = Settings();
  std::vector<ui::GridRow*> plotList;
  for (ui::GridRow* row : m_batch.TickedFrameRows()) {
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    if (m_batch.CheckDuplicateFrame(node.m_strFileName, m_wndGrid.IndexOf(row))) {
      row->item(m_columns.fileName)->set_colours(kFailedRed, ui::kDefaultColour);
      ShowInfoMsg(
          platform::text::format("图幅[ %s ]重复，请修改之后再重试！", node.m_strFileName.c_str()));
      return;
    }
    node.m_strRepeat.clear();
    row->item(m_columns.fileName)->set_colours(kResetWhite, ui::kDefaultColour);
    plotList.push_back(row);
  }
  if (!ReadyToStart(plotList))
    return;
  int count = 0;
  for (ui::GridRow* row : plotList) {
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    // One of the two is enough; the run is stopped when both are missing.
    if (node.m_strDrawName.empty() && node.m_strDrawCode.empty()) {
      ShowInfoMsg("图纸名称或者图纸编号不能同时为空！");
      m_wndGrid.select(row);
      return;
    }
    // RunFrames stamps frames whose code is empty, so a code left from an earlier run would keep
    // the frame from being stamped.
    node.m_strBarcode.clear();
    // With OnlyPrnNotCrDwg at 0 each frame counts, so the question below comes up when it is set
    // and no frame needs an output.
    if (s.OnlyPrnNotCrDwg == 0 || NeedsOutput(node))
      ++count;
  }
  if (count == 0) {
    if (ShowMsgBox("所选图幅已经打印完成，是否重新打印？", ui::MB_YESNO | ui::MB_ICONQUESTION) !=
        ui::IDYES)
      return;
    // Clearing the states makes NeedsOutput true again for the kinds that are on; without it
    // RunFrames would skip these frames.
    for (ui::GridRow* row : plotList) {
      CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
      for (const PlottedKind& plotted : kPlottedKinds) {
        node.Fields(plotted.slot).state.clear();
        if (IsOutputOn(plotted.kind))
          SetStateCell(row, ColumnOf(plotted.kind), kStateNotMade, kResetWhite);
      }
    }
  }
  m_arrPdfWaits.clear();
  // Set after the last check that can return. From here to the reset at the end there is no way
  // out in between, and one added later would have to clear the flag.
  m_bBusy = 1;
  m_stamper.BeginRun();
  const cad::Document* active = host.documents().active();
  std::string currentPath;
  std::vector<ui::GridRow*> reached;
  RunFrames(plotList, &currentPath, &reached);
  // Comes before the message is made, so that a PDF that did not arrive is told as failed.
  DropPdfWaitsOfRun();
  // RunFrames leaves earlier drawings as it changes over, but returns with the last one still
  // open. Its path is here, or empty when no drawing was reached.
  if (!currentPath.empty())
    LeaveDrawing(currentPath);
  ActivateIfOpen(active);
  // The run is over: a host left without a drawing is only told.
  (void)EnsureDocumentOrSay(host);
  const std::string told = RunOutcomeMessage(plotList, reached);
  if (!told.empty())
    ShowInfoMsg(told);
  m_bBusy = 0;
}

// Checks one output's recorded state against the disk. The answer is true when the output was
// lost; *made is set when one was made and is not reset otherwise, so the caller can gather it
// over the kinds. A kind that is off or has no set named counts as neither.
bool CPlotRun::SettleOutput(ui::GridRow* row, OutputKind kind, bool* made) {
  CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
  if (!IsOutputOn(kind))
    return false;
  std::string* state = &node.m_strDwgState;
  std::string file = node.m_strOutDwgPath;
  const int column = ColumnOf(kind);
  const PlotSet* set = nullptr;
  if (kind != OutputKind::kDwg) {
    const CPlotNode::Slot fields = node.Fields(PlottedKindOf(kind).slot);
    if (fields.name.empty())
      return false;
    state = &fields.state, file = fields.outText, set = fields.set.get();
  }
  // A sheet sent to a printer leaves no file here, and a plot in the background delivers
  // its file once the host is idle again, after the run.
  if (*state == kStatePrinted || (*state == kStateMade && set != nullptr && set->bBackgroundPlot)) {
    *made = true;
    return false;
  }
  // The file may have gone after its state was set. The state is corrected here, and the last line
  // then reports the output as lost.
  if (*state == kStateMade && !FileThere(file)) {
    *state = kStateCancelled;
    SetStateCell(row, column, kStateCancelled, kFailedRed);
  }
  if (*state == kStateMade)
    *made = true;
  return *state == kStateCancelled;
}

// Sorts the frames into produced, failed and unplotted. With OnlyPrnNotCrDwg at 0 and five frames,
// of which the third fails, two are produced, one name is listed and two are told as left. The
// message stays empty when nothing was produced and nothing failed, and Plot then shows none.
std::string CPlotRun::RunOutcomeMessage(const std::vector<ui::GridRow*>& plotList,
                                        const std::vector<ui::GridRow*>& reached) {
  int produced = 0, unplotted = 0;
  std::string failed;
  for (ui::GridRow* row : plotList) {
    if (std::find(reached.begin(), reached.end(), row) == reached.end()) {
      // Not reached: the run ended before it, or it needed nothing.
      if (Settings().OnlyPrnNotCrDwg == 0 || NeedsOutput(*CDwgGridCtrl::NodeOf(row)))
        ++unplotted;
      continue;
    }
    bool made = false, lost = false;
    // The call stands left of the ||, so it is made for each kind even after one is lost: it also
    // corrects states and cells. One lost output makes the whole frame a failed one.
    for (OutputKind kind : kRunOrder)
      lost = SettleOutput(row, kind, &made) || lost;
    if (lost)
      failed += "\n" + CDwgGridCtrl::NodeOf(row)->m_strFileName;
    else if (made)
      ++produced;
    else
      ++unplotted;
  }
  std::string message;
  if (produced > 0)
    message = m_strShowBtnSave == "1" ? "操作完成！请保存并上传文件." : "打印完成！";
  if (!failed.empty()) {
    message += (message.empty() ? "" : "\n\n") + std::string(kFramesFailed) + failed;
    // The number left is told along with failures; without them the message speaks of the finished
    // frames alone.
    if (unplotted > 0)
      message += platform::text::format(kFramesLeft, unplotted);
  }
  return message;
}

// Works through the frames in list order and returns at the first output that fails, which leaves
// the later frames out of `reached`. A drawing that does not open, or extents that cannot be read,
// cost just the one frame.
void CPlotRun::RunFrames(const std::vector<ui::GridRow*>& plotList, std::string* currentPath,
                         std::vector<ui::GridRow*>* reached) {
  const CPlotCheckSettings& s = Settings();
  cad::Document* document = nullptr;
  ui::GridRow* currentDrawing = nullptr;
  std::string currentLayout;
  for (ui::GridRow* row : plotList) {
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    m_wndGrid.select(row);
    m_wndGrid.ensure_visible(row);
    if (s.OnlyPrnNotCrDwg != 0 && !NeedsOutput(node))
      continue;
    // Noted before the drawing is opened, so that a frame that fails is judged by its outputs and
    // not counted as one the run did not get to.
    reached->push_back(row);
    document = SwitchDrawing(row, &currentDrawing, currentPath, &currentLayout, document);
    if (document == nullptr)
      continue;
    cad::Point3d lowerLeft, upperRight;
    const WindowPlacement placed =
        PlacePlotWindow(*document, node, &currentLayout, &lowerLeft, &upperRight);
    if (placed == WindowPlacement::kUnreadable)
      continue;
    // A window of no area would plot a blank sheet: the frame fails, and the run ends at it
    // as at a failed plot.
    if (placed == WindowPlacement::kNoArea)
      return CancelOutputs(row, node);
    // No code at all means a refused stamp and cancels the frame. An empty code means that no
    // placeholder was found; the frame is then plotted without a stamp.
    if (StampingOn() && node.m_strBarcode.empty()) {
      std::optional<std::string> code = StampFrame(*document, row, node, lowerLeft, upperRight);
      // Never plotted with a stamp that names another file, nor without the one it asks.
      if (!code)
        return CancelOutputs(row, node);
      node.m_strBarcode = std::move(*code);
    }
    // With ShowBarcode at "1" the stamp is hidden until the loop comes to the PLT, which shows it
    // again. An output's place in kRunOrder thus decides whether the stamp is on it.
    if (s.ShowBarcode == "1")
      SetStampLayers(*document, false);
    bool paperTaken = false;
    for (OutputKind kind : kRunOrder) {
      if (!IsOutputOn(kind))
        continue;
      // The DWG is written from the window itself and has no plot set, so it must branch off
      // before the slot is looked up.
      if (kind == OutputKind::kDwg) {
        if (!MakeDrawing(*document, row, node, *currentPath, lowerLeft, upperRight))
          return;
        continue;
      }
      // Done before the set is looked at, so the layers come back on even for a frame without a
      // PLT set.
      if (kind == OutputKind::kPlt && s.ShowBarcode == "1")
        SetStampLayers(*document, true);
      const PlottedKind& plotted = PlottedKindOf(kind);
      const CPlotNode::Slot fields = node.Fields(plotted.slot);
      if (fields.name.empty())
        continue;
      // An empty name means that no set was chosen, and the kind is skipped. A name without its
      // set means the set is gone, and the run ends.
      if (!fields.set) {
        ShowInfoMsg(platform::text::format("[%s]找不到或被删除！", fields.name.c_str()));
        m_wndGrid.select(row);
        return;
      }
      const std::optional<PlottedPaper> paper =
          MakePlotted(row, node, plotted, *currentPath, lowerLeft, upperRight);
      if (!paper)
        return;
      // The first output plotted gives the frame its paper and scale.
      if (!paperTaken) {
        paperTaken = true;
        // A sheet of 420 by 297 gives "420.0000,297.0000," followed by the frame's extents.
        node.m_strExtentsCopy = platform::text::format("%.4f,%.4f,%s", paper->width, paper->height,
                                                       node.m_strExtents.c_str());
        node.m_dScale = paper->scale;
      }
    }
  }
}

// Writes the frame's window to m_strOutDwgPath. False ends RunFrames, and the state and cell are
// already marked by then.
bool CPlotRun::MakeDrawing(cad::Document& document, ui::GridRow* row, CPlotNode& node,
                           const std::string& drawingPath, const cad::Point3d& lowerLeft,
                           const cad::Point3d& upperRight) {
  document.lock_for_write();
  const bool written =
      WblockWindowToFile(m_module.host, drawingPath, lowerLeft, upperRight, node.m_strOutDwgPath);
  // Released before the result is judged, so both ways out leave the document unlocked.
  document.unlock();
  // A frame drawing not written now (an older one may be there) was not made: the run ends
  // at it.
  if (!written || !FileThere(node.m_strOutDwgPath)) {
    node.m_strDwgState = kStateCancelled;
    SetStateCell(row, m_columns.dwg, kStateCancelled, kFailedRed);
    return false;
  }
  node.m_strDwgState = kStateMade;
  SetStateCell(row, m_columns.dwg, kStateMade, kDoneGreen);
  return true;
}

// Plots one frame with one plot set and records the result in the slot and the cell. A failed plot
// gives no paper, which ends RunFrames; otherwise the job's paper size and scale come back for the
// frame.
std::optional<CPlotRun::PlottedPaper> CPlotRun::MakePlotted(ui::GridRow* row, CPlotNode& node,
                                                            const PlottedKind& plotted,
                                                            const std::string& drawingPath,
                                                            const cad::Point3d& lowerLeft,
                                                            const cad::Point3d& upperRight) {
  cad::Host& host = m_module.host;
  const CPlotNode::Slot fields = node.Fields(plotted.slot);
  const int column = ColumnOf(plotted.kind);
  // The PDF is the kind without a file job.
  const bool pdf = !plotted.fileJob;
  // The wait for this file is queued before the plot starts, so a file list that reaches the
  // clipboard during the plot already finds its frame.
  const std::string out = OutputFileOf(node.m_strOutDwgPath, plotted.extension);
  // Only pdfFactory hands its file over through the clipboard.
  if (pdf && IsPdfFactoryPlotter(fields.set->strPlotter))
    m_arrPdfWaits.push_back({&node, out, PdfFactoryFileName(drawingPath), PdfFactoryPlotStart()});
  // Copies, so that the caller's corners stay unchanged for the next kind, whatever the job does
  // with its own.
  cad::Point3d a = lowerLeft, b = upperRight;
  bool done = false;
  std::string made;
  PlottedPaper paper;
  if (pdf) {
    PdfPlotJob job(host, out);
    job.m_pPlotSet = fields.set.get();
    job.m_strDefPdfDriver = Settings().DefPdfDriver;
    done = job.Plot(1, a, b) != 0;
    made = job.m_strOutPath;
    paper = {job.m_dPaperWidth, job.m_dPaperHeight, job.m_dScaleRatio};
  } else {
    FilePlotJob job(host, out, *plotted.fileJob);
    job.m_pPlotSet = fields.set.get();
    done = job.Plot(1, a, b) != 0;
    made = job.m_strOutPath;
    paper = {job.m_dPlotWidth, job.m_dPlotHeight, job.m_dScaleRatio};
  }
  // A failed plot must not leave its wait behind, or a later file of that name could be moved to a
  // cancelled frame.
  if (!done) {
    if (pdf)
      DropPdfWait(&node);
    fields.state = kStateCancelled;
    SetStateCell(row, column, kStateCancelled, kFailedRed);
    return std::nullopt;
  }
  // A PDF already at its target needs no clipboard hand-over: a later list on the
  // clipboard must not be moved over it.
  if (pdf && FileThere(made))
    DropPdfWait(&node);
  // The PLT job sends the sheet of a set that plots to no file to its printer.
  const bool printed = plotted.fileJob == FileJobKind::kPlt && !fields.set->bPlotToFile;
  // The printed state keeps SettleOutput from looking for a file that was not written.
  fields.state = printed ? kStatePrinted : kStateMade;
  // The path the job reports, not the one asked for. SettleOutput looks for the file there at the
  // end of the run.
  fields.outText = made;
  SetStateCell(row, column, fields.state.c_str(), kDoneGreen);
  // SetStateCell serves here as a plain cell writer: the text is the sheet size from
  // FormatA0Multiple, not a state.
  if (plotted.kind == OutputKind::kPlt && Settings().CreatePageSize != "1")
    SetStateCell(row, m_columns.foldA1, FormatA0Multiple(paper.width, paper.height).c_str(),
                 ui::kDefaultColour);
  return paper;
}

// Shows the frames' kinds one by one, each after an Enter or a click, with the drawing and window
// set up as in Plot. The jobs get no output path, and the codes of the stamps are not kept. Esc
// ends the whole preview, not just the current frame.
void CPlotRun::Preview() {
  if (m_bBusy)
    return;
  cad::Host& host = m_module.host;
  const CPlotCheckSettings& s = Settings();
  const std::vector<ui::GridRow*> rows = m_batch.TickedFrameRows();
  if (!ReadyToStart(rows))
    return;
  m_stamper.BeginRun();
  // The window stays hidden while points are asked for in the drawing. From here on the loops
  // leave by break, so that the call at the end brings it back.
  m_window.ShowManager(false);
  cad::Document* document = nullptr;
  ui::GridRow* currentDrawing = nullptr;
  std::string currentPath, currentLayout;
  // Esc at a prompt answers false: the preview ends.
  auto ask = [&](const char* kind, bool repeatAtOrigin) {
    const std::string prompt =
        platform::text::format("\n回车或点鼠标开始预览【%s】效果，按ESC结束预览\n", kind);
    cad::Point3d point;
    int status = host.editor().get_point(nullptr, prompt, &point);
    // A point at exactly 0,0 is asked for once more. The PLT asks without this repeat.
    if (repeatAtOrigin && status == cad::kRtNorm && point.x == 0 && point.y == 0)
      status = host.editor().get_point(nullptr, prompt, &point);
    // Enter gives a status other than the cancel one, so it goes on just as a picked point does.
    return status != cad::kRtCancel;
  };
  for (ui::GridRow* row : rows) {
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    m_wndGrid.select(row);
    m_wndGrid.ensure_visible(row);
    document = SwitchDrawing(row, &currentDrawing, &currentPath, &currentLayout, document);
    if (document == nullptr)
      continue;
    cad::Point3d lowerLeft, upperRight;
    // A window without area is passed over here, while a plot run ends at it.
    if (PlacePlotWindow(*document, node, &currentLayout, &lowerLeft, &upperRight) !=
        WindowPlacement::kPlaced)
      continue;
    bool stopped = false;
    for (OutputKind kind : kPreviewOrder) {
      // After the PLT: it alone shows the stamp.
      if (kind == OutputKind::kDwf && s.ShowBarcode == "1")
        SetStampLayers(*document, false);
      const PlottedKind& plotted = PlottedKindOf(kind);
      const CPlotNode::Slot fields = node.Fields(plotted.slot);
      if (!IsOutputOn(kind) || fields.name.empty())
        continue;
      stopped = !ask(plotted.label, kind != OutputKind::kPlt);
      if (stopped)
        break;
      if (kind == OutputKind::kPlt && StampingOn())
        // A preview keeps no code; a refused stamp is told, and the frame is shown without.
        (void)StampFrame(*document, row, node, lowerLeft, upperRight);
      if (!plotted.fileJob) {
        PdfPlotJob job(host, "");
        job.m_strDefPdfDriver = s.DefPdfDriver;
        PreviewWith(std::move(job), fields.set.get(), lowerLeft, upperRight);
      } else {
        PreviewWith(FilePlotJob(host, "", *plotted.fileJob), fields.set.get(), lowerLeft,
                    upperRight);
      }
    }
    if (stopped)
      break;
    // The next frame's PLT is to show its stamp, so the layers go back on after the outputs that
    // hide them.
    if (IsOutputOn(OutputKind::kPlt) && s.ShowBarcode == "1")
      SetStampLayers(*document, true);
  }
  // The last drawing stays open as the preview left it, unless it is the user's own.
  if (m_pUserDrawing) {
    m_pUserDrawing->Restore();
    m_pUserDrawing.reset();
  }
  m_window.ShowManager(true);
}

// Moves a PDF that pdfFactory put on the clipboard to the frame waiting for it. One file at most
// is taken in a call: the loop ends after the first that matches a wait.
void CPlotRun::TakeClipboardPdf(ui::Hwnd owner) {
  if (m_arrPdfWaits.empty())
    return;
  platform::Result<win::Clipboard> clipboard = win::Clipboard::open(owner);
  if (!clipboard.ok())
    return;
  // A file list offered before any text, as a PDF printer leaves it.
  const win::Uint wanted[] = {win::CF_HDROP, win::CF_TEXT};
  // The answer is the first of the wanted formats at hand. Text alone, or neither format, ends the
  // call here.
  if (clipboard.value().priority_format(wanted) != static_cast<int>(win::CF_HDROP))
    return;
  std::optional<std::string> drop = clipboard.value().get_data(win::CF_HDROP);
  if (!drop)
    return;
  platform::Result<std::vector<std::string>> files = win::drag_query_files(*drop);
  if (!files.ok())
    return;
  for (const std::string& file : files.value()) {
    // The frame whose plot made this file: of its name and not older than the plot, the
    // latest such plot.
    auto taking = m_arrPdfWaits.end();
    // Two waits with one file name, since 10 and since 20: a file made at 25 fits both and goes to
    // the later, one made at 15 fits the first alone. On a tie, >= takes the wait queued last.
    for (auto wait = m_arrPdfWaits.begin(); wait != m_arrPdfWaits.end(); ++wait)
      if (IsPdfFactoryFile(file, wait->fileName, wait->since) &&
          (taking == m_arrPdfWaits.end() || wait->since >= taking->since))
        taking = wait;
    if (taking == m_arrPdfWaits.end())
      continue;
    // Copied out because the erase ends the life of the queued one. The wait is used up even if
    // the copy below fails.
    const CPdfWait wait = *taking;
    m_arrPdfWaits.erase(taking);
    // The printer's file is moved: one left behind is told. A frame whose PDF did not
    // reach its target has none.
    const bool copied = platform::fs::copy_file(file, wait.target, false).ok();
    // The printer's file is deleted only after the copy succeeded, so a failed copy does not lose
    // it.
    if (!copied)
      m_module.host.print(platform::text::format("\n复制打印文件失败！[%s]->[%s]\n", file.c_str(),
                                                 wait.target.c_str()));
    else if (!platform::fs::delete_file(file).ok())
      m_module.host.print(platform::text::format("\n删除打印文件失败！[%s]\n", file.c_str()));
    for (ui::GridRow* row : m_wndGrid.AllRows()) {
      CPlotNode* node = CDwgGridCtrl::NodeOf(row);
      if (node != wait.node)
        continue;
      const CPlotNode::Slot pdf = node->Fields(PlotSetSlot::kPdf);
      // State and path change together, so the frame names no file that did not reach its target.
      pdf.state = copied ? kStateMade : kStateCancelled;
      pdf.outText = copied ? wait.target : std::string();
      SetStateCell(row, m_columns.pdf, pdf.state.c_str(), copied ? kDoneGreen : kFailedRed);
    }
    break;
  }
  (void)clipboard.value().close();  // opened above by this window, so it closes
}

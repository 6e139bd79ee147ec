// The batch manager's commands on the frame grid: the frame row's pop-up menu and what it
// opens, the frame edit and the batch settings, the plot-setting editor ("驱动模板"), the
// output options ("生成选项") and the frame search buttons.
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/command_table/acorel_commands.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/view_text.h"
#include "cadplugin/tools/batch_plot/aux_dialogs.h"
#include "cadplugin/tools/batch_plot/batch/output_naming.h"
#include "cadplugin/tools/batch_plot/dlg_confidel_cmd.h"
#include "cadplugin/tools/batch_plot/dlg_map_edit.h"
#include "cadplugin/tools/batch_plot/pictures/tool_pictures.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_default_plot_setting.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/host/layouts.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/frames/menu.h"

namespace ui = platform::ui;
namespace cad = platform::cad;

namespace {

// The item pictures: the menu's bitmaps in the order the items take them.
constexpr std::pair<int, int> kFrameMenuBitmaps[] = {
    {ID_FRAME_DELETE, IDB_MENU_DELETE}, {ID_FRAME_EDIT, IDB_MENU_EDIT},
    {ID_FRAME_LOCATE, IDB_MENU_LOCATE}, {ID_RESULT_FOLDER, IDB_MENU_LOCATE},
    {ID_VIEW_PDF, IDB_MENU_VIEW_PDF},   {ID_VIEW_DWF, IDB_MENU_VIEW_DWF},
    {ID_VIEW_PLT, IDB_MENU_VIEW_PLT},
};

}  // namespace

// Builds the full menu, with all three view items whatever the settings say; OnContextMenu then
// removes the kinds that are not produced. The pictures must be registered before the loop assigns
// them by id, and an id in the bitmap table must also be appended here, since the result of
// set_item_bitmap is dropped.
ui::Menu FrameRowMenu() {
  RegisterToolPictures();
  ui::Menu menu;
  menu.append(ID_FRAME_EDIT, "修改图幅(&E)")
      .append(ID_FRAME_DELETE, "删除图幅(&D)")
      .append(ID_FRAME_LOCATE, "图幅定位(&L)")
      .append_separator()
      .append(ID_VIEW_DWF, "浏览[DWF]文件")
      .append(ID_VIEW_PDF, "浏览[PDF]文件")
      .append(ID_VIEW_PLT, "浏览[PLT]文件")
      .append_separator()
      .append(ID_RESULT_FOLDER, "定位到生成文件夹(&L)...");
  for (const auto& [id, bitmap] : kFrameMenuBitmaps)
    (void)menu.set_item_bitmap(id, bitmap);  // items appended above, pictures registered
  return menu;
}

// Works on the selected row, not on the row under the pointer: `screen` only places the menu. A
// drawing row gets no menu, because every command in it needs a frame's node or its results.
void CDlgVantorMultPlot::OnContextMenu(ui::Point screen) {
  // The drawing view takes the keyboard back, menu or not.
  if (cad::Document* current = m_module.host.documents().current())
    (void)platform::win::set_foreground_window(current->frame_window());  // the menu works anyway
  if (m_run.m_bBusy || !m_wndGrid.hwnd())
    return;
  ui::GridRow* row = m_wndGrid.selected_row();
  if (row == nullptr)
    return;
  // Shown only when the point just below the row's lower left lies in the rows' area.
  const ui::Rect cell = m_wndGrid.cell_rect(row, 0);
  // The bounds are half open: a point on the header's height is inside, a point on the client's
  // bottom is outside. With a client bottom of 200, a cell ending at 199 gives belowY 200 and no
  // menu, while one ending at 198 gives 199 and passes.
  const ui::Rect area = m_wndGrid.client_rect();
  const int belowY = cell.bottom + 1;
  if (cell.height() <= 0 || belowY < m_wndGrid.header_height() || belowY >= area.bottom)
    return;
  if (!m_batch.IsFrameRow(row))
    return;
  ui::Menu menu = FrameRowMenu();
  const CPlotCheckSettings& s = m_module.plotCheck;
  if (s.CreatePdf != "1")
    (void)menu.remove(ID_VIEW_PDF);  // FrameRowMenu holds each of the three
  // The settings are texts, and only the exact text "1" keeps an item. PLT has a second switch
  // that works the other way round: ShowViewPltMenu hides the item only when it is "0", so an
  // empty value leaves it shown.
  if (s.CreateDwf != "1")
    (void)menu.remove(ID_VIEW_DWF);  // FrameRowMenu holds each of the three
  if (s.CreatePlt != "1" || s.ShowViewPltMenu == "0")
    (void)menu.remove(ID_VIEW_PLT);  // FrameRowMenu holds each of the three
  const int index = m_wndGrid.IndexOf(row);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command, so the choice
  // is handled right here while `index` still matches the row. A menu closed without a choice
  // returns 0 and falls to the default.
  switch (ui::track_popup_menu(menu, ui::TPM_LEFTALIGN | ui::TPM_RIGHTBUTTON | ui::TPM_RETURNCMD,
                               screen, hwnd())) {
    case ID_FRAME_DELETE:
      m_batch.DeleteRow(index);
      break;
    case ID_FRAME_LOCATE:
      ZoomToFrame(index);
      break;
    case ID_VIEW_DWF:
      OpenDwfResult(index);
      break;
    case ID_VIEW_PDF:
      OpenPdfResult(index);
      break;
    case ID_VIEW_PLT:
      OpenPltResult(index);
      break;
    case ID_RESULT_FOLDER:
      OpenResultFolder();
      break;
    case ID_FRAME_EDIT:
      EditFrame(index);
      break;
    default:
      break;
  }
}

// Brings up the drawing that holds the frame, switches to the frame's layout, zooms to its corners
// and hides the manager until the user answers the prompt. The path comes from the parent row,
// since a frame row belongs to a drawing row; a row without extents is left alone.
void CDlgVantorMultPlot::ZoomToFrame(int index) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  CPlotNode* node = row ? CDwgGridCtrl::NodeOf(row) : nullptr;
  if (node == nullptr || node->m_strExtents.empty())
    return;
  cad::Host& host = m_module.host;
  ui::GridRow* drawing = row->parent() ? row->parent() : row;
  const std::string path = drawing->item(m_columns.filePath)->text();
  if (ActivateOrOpenDwg(m_module, path, 0)) {
    if (cad::Document* document = DocumentOfPath(path)) {
      host.documents().activate(document);
      document->lock_for_write();
      (void)host.layouts().set_current_layout(*document, node->m_strLayout);  // read from it
      host.send_string_to_execute(document, "UCS W\n", false);
      document->unlock();
    }
  }
  const std::vector<std::string> fields = SplitString(node->m_strExtents, ",");
  // The corners are the last four of at least six fields, counted from the end. For
  // "297.0000,420.0000,703.0000,0.0000,1000.0000,420.0000" the zoom window is 703, 0 to 1000, 420;
  // the leading width and height are not used. The layout was set first because the corners are
  // coordinates in that layout.
  if (fields.size() > 5) {
    const size_t n = fields.size();
    ZoomToWindow(host, LeadingNumber(fields[n - 4]), LeadingNumber(fields[n - 3]),
                 LeadingNumber(fields[n - 2]), LeadingNumber(fields[n - 1]));
  }
  // The manager would cover the view, so it is hidden while get_point waits. No return stands
  // between the two show calls, so the window comes back after either answer.
  show(false);
  cad::Point3d picked;
  // Any answer, a point or Esc, only ends the look at the frame.
  (void)host.editor().get_point(nullptr, "\n按ESC或者点鼠标结束浏览", &picked);
  show(true);
}

// Carries one kind's choice from a set dialog into a node. An edited set wins, even when the kind
// is off, provided it has a name and a record; otherwise a name counts only for a kind that is on.
// With edited 0 and an empty name nothing changes. With a name the store does not hold, the node
// takes the name but keeps its old set.
void ApplySetChoice(const CPlotSetStore& store, bool kindOn, const CSetChoice& choice,
                    std::string& nodeName, std::unique_ptr<PlotSet>& nodeSet) {
  // Each node owns its own copy, so a later edit of one frame's set does not reach another's. An
  // existing set is assigned in place and skipped when it is the source itself: the dialog points
  // at a node's own set, and replacing that object would leave the pointer dangling while further
  // nodes still copy from it.
  auto take = [&nodeSet](const PlotSet& set) {
    if (!nodeSet)
      nodeSet = std::make_unique<PlotSet>(set);
    else if (nodeSet.get() != &set)
      *nodeSet = set;
  };
  if (choice.edited == 1 && !choice.name.empty() && choice.set != nullptr) {
    nodeName = choice.name;
    take(*choice.set);
    return;
  }
  if (!kindOn || choice.name.empty())
    return;
  nodeName = choice.name;
  // A name that matches no set leaves the node's set as it was.
  if (const PlotSet* found = FindPlotSet(store, choice.name))
    take(*found);
}

namespace {

std::vector<std::string> SetNamesOf(const CPlotSetStore& store) {
  std::vector<std::string> names;
  for (const PlotSet& set : store.arrPlotSets)
    names.push_back(set.strName);
  return names;
}

// What a set dialog holds of one slot: the set's name, whether "编辑设置" edited it, and
// the caller's record it edits in place. The one place that ties its Plt, Pdf and Dwf
// fields to the slots.
struct DialogSet {
  std::string& name;
  int& edited;
  PlotSet*& set;
};
// The result is returned by value but its members are references, so assigning to name or set
// writes into the dialog, which must outlive it. The DWF case leaves the switch for the final
// return, which gives every path a value.
template <class SetDialog>
DialogSet DialogSetOf(SetDialog& dialog, PlotSetSlot slot) {
  switch (slot) {
    case PlotSetSlot::kPlt:
      return {dialog.PltSetName, dialog.PltSetEdited, dialog.PltSet};
    case PlotSetSlot::kPdf:
      return {dialog.PdfSetName, dialog.PdfSetEdited, dialog.PdfSet};
    case PlotSetSlot::kDwf:
      break;
  }
  return {dialog.DwfSetName, dialog.DwfSetEdited, dialog.DwfSet};
}
// The frame dialog's output text of one slot.
std::string& DialogFileOf(DlgMapEdit& dialog, PlotSetSlot slot) {
  switch (slot) {
    case PlotSetSlot::kPlt:
      return dialog.PltFile;
    case PlotSetSlot::kPdf:
      return dialog.PdfFile;
    case PlotSetSlot::kDwf:
      break;
  }
  return dialog.DwfFile;
}

// The three kinds' sets a set dialog chose, into the node.
template <class SetDialog>
void ApplySetChoices(const CPlotSetStore& store, const CPlotCheckSettings& s, SetDialog& dialog,
                     CPlotNode& node) {
  // Fields hands out references into the node, so ApplySetChoice changes the node itself although
  // `fields` is const. The three kinds are independent: one can take an edited set while another
  // keeps what it had.
  for (const PlottedKind& plotted : kPlottedKinds) {
    const DialogSet chosen = DialogSetOf(dialog, plotted.slot);
    const CPlotNode::Slot fields = node.Fields(plotted.slot);
    ApplySetChoice(store, IsOutputOffered(s, plotted.kind),
                   {chosen.name, chosen.edited, chosen.set}, fields.name, fields.set);
  }
}

}  // namespace

// Fills the dialog from one frame's node and, after OK, writes the answers back to the node and
// the grid row together, since the row shows its own copy of the texts. The dialog gets plain
// pointers to the node's sets; the node keeps ownership, and a null pointer means the frame has no
// set of that kind yet.
void CDlgVantorMultPlot::EditFrame(int index) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  CPlotNode* node = m_batch.IsFrameRow(row) ? CDwgGridCtrl::NodeOf(row) : nullptr;
  if (node == nullptr)
    return;
  if (!EnsureDocumentOrSay(m_module.host))
    return;
  // Declared before the dialog and therefore destroyed after it, so the bracket spans the dialog's
  // whole life.
  CModuleResourceBracket resources(m_module.host);
  DlgMapEdit dialog(&m_module, hwnd());
  dialog.DrawName = node->m_strDrawName;
  dialog.DrawCode = node->m_strDrawCode;
  for (const PlottedKind& plotted : kPlottedKinds) {
    const CPlotNode::Slot fields = node->Fields(plotted.slot);
    const DialogSet chosen = DialogSetOf(dialog, plotted.slot);
    chosen.name = fields.name;
    chosen.set = fields.set.get();
    DialogFileOf(dialog, plotted.slot) = fields.outText;
  }
  dialog.ExtentsText = node->m_strExtents;
  dialog.SetNames = SetNamesOf(m_plotSettings);
  if (dialog.do_modal() != ui::IDOK)
    return;
  // Name and code must reach the node before the output name is built, because BuildOutputFileName
  // reads them from it. With the template "{DrawCode} {DrawName}", changing the code from A-01 to
  // A-05 turns "A-01 Plan" into "A-05 Plan".
  node->m_strDrawName = dialog.DrawName;
  row->item(m_columns.drawName)->set_text(node->m_strDrawName);
  node->m_strDrawCode = dialog.DrawCode;
  row->item(m_columns.drawCode)->set_text(node->m_strDrawCode);
  // The frame drawing's path stays: only the name shown and handed back changes.
  node->m_strFileName = BuildOutputFileName(Settings().FileNameTemplet, *node);
  row->item(m_columns.fileName)->set_text(node->m_strFileName);
  for (const PlottedKind& plotted : kPlottedKinds)
    node->Fields(plotted.slot).outText = DialogFileOf(dialog, plotted.slot);
  ApplySetChoices(m_plotSettings, Settings(), dialog, *node);
  m_wndGrid.invalidate();
}

// Gives all ticked frames the plot sets chosen in one dialog. The first frame supplies the
// starting values, and its nodes are gathered before the dialog opens so that an empty selection
// ends with a message; the later front() relies on that check.
void CDlgVantorMultPlot::OnBatchSettings() {
  if (m_run.m_bBusy)
    return;
  std::vector<CPlotNode*> nodes;
  for (ui::GridRow* row : m_batch.TickedFrameRows())
    if (CPlotNode* node = CDwgGridCtrl::NodeOf(row))
      nodes.push_back(node);
  if (nodes.empty()) {
    ShowInfoMsgRes(39036);
    return;
  }
  if (!EnsureDocumentOrSay(m_module.host))
    return;
  CModuleResourceBracket resources(m_module.host);
  // The first frame's own sets are the ones "编辑设置" edits.
  CPlotNode& first = *nodes.front();
  DlgDefaultPlotSetting dialog(&m_module, hwnd());
  dialog.SetNames = SetNamesOf(m_plotSettings);
  for (const PlottedKind& plotted : kPlottedKinds) {
    const CPlotNode::Slot fields = first.Fields(plotted.slot);
    const DialogSet chosen = DialogSetOf(dialog, plotted.slot);
    // The name is taken from the set itself, not from the node's name field, and is empty when the
    // first frame has no set. Left empty and unedited, that kind stays as it is on every frame. A
    // name left as shown is still applied: OK then gives the other frames the store's set of that
    // name if the kind is offered.
    chosen.name = fields.set ? fields.set->strName : std::string();
    chosen.set = fields.set.get();
  }
  if (dialog.do_modal() != ui::IDOK)
    return;
  for (CPlotNode* node : nodes)
    ApplySetChoices(m_plotSettings, Settings(), dialog, *node);
}

// Opens one result of a frame with the program the shell associates with it. The kind's table
// entry decides which text the path is built from and which label the message shows. Only the
// state kStateNotMade stops the opening; the file itself is not looked up, so one deleted since
// then simply fails to open.
void CDlgVantorMultPlot::OpenKindResult(int index, OutputKind kind) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  CPlotNode* node = row ? CDwgGridCtrl::NodeOf(row) : nullptr;
  if (node == nullptr)
    return;
  const PlottedKind& plotted = PlottedKindOf(kind);
  const CPlotNode::Slot fields = node->Fields(plotted.slot);
  // The PDF goes where its text says; the file jobs' files lie beside the drawing's output.
  const std::string file =
      OutputFileOf(plotted.fileJob ? node->m_strOutDwgPath : fields.outText, plotted.extension);
  if (fields.state == kStateNotMade) {
    ShowInfoMsg(platform::text::format("【%s】文件未生成，不能浏览.", plotted.label));
    return;
  }
  // As a double click in a file window, a file that does not open shows nothing.
  (void)platform::shell::shell_execute({"open", file, "", "", platform::shell::kShowNormal});
}

void CDlgVantorMultPlot::OpenPdfResult(int index) {
  OpenKindResult(index, OutputKind::kPdf);
}
void CDlgVantorMultPlot::OpenDwfResult(int index) {
  OpenKindResult(index, OutputKind::kDwf);
}
void CDlgVantorMultPlot::OpenPltResult(int index) {
  OpenKindResult(index, OutputKind::kPlt);
}

void CDlgVantorMultPlot::OpenResultFolder() {
  // As a double click in a file window, a folder that does not open shows nothing.
  (void)platform::shell::shell_execute(
      {"open", m_batch.m_strResultFolder.string(), "", "", platform::shell::kShowNormal});
}

namespace {

constexpr const char* kToolSettingsFile = "TLVantorPlotSet.ini";
constexpr const char* kOptionsNotSaved = "生成设置未能保存，请检查以下文件是否可写：\r\n%s";

bool SettingIsOne(const std::string& setting) {
  return setting == "1";
}

}  // namespace

void CDlgVantorMultPlot::OnDriverTemplate() {
  if (m_run.m_bBusy)
    return;
  if (!EnsureDocumentOrSay(m_module.host))
    return;
  CModuleResourceBracket resources(m_module.host);
  // The editor is the command AcorelPlotDriver's; the manager's own sets are not reloaded.
  for (const CAcorelCommand& command : AcorelCommandTable())
    if (std::string_view(command.name) == "AcorelPlotDriver" && command.handler != nullptr)
      command.handler();
}

// Shows the output choices and takes them over after OK. Each kind has two values: the setting
// text, which decides whether the box is enabled, and the flag, which is the tick itself.
// IsOutputOn needs both, so a ticked box whose setting is not "1" produces nothing. Cancel leaves
// everything unchanged, as nothing is copied before the dialog returns.
void CDlgVantorMultPlot::OnOutputOptions() {
  if (m_run.m_bBusy)
    return;
  CPlotCheckSettings& s = m_module.plotCheck;
  CConfidelCmd dialog(hwnd());
  dialog.m_bSplitEnabled = SettingIsOne(s.ShowSplitFile);
  dialog.m_bPdfEnabled = SettingIsOne(s.CreatePdf);
  dialog.m_bDwfEnabled = SettingIsOne(s.CreateDwf);
  dialog.m_bPltEnabled = SettingIsOne(s.CreatePlt);
  dialog.m_bSplit = s.bCreateDwg;
  dialog.m_bPdf = s.bCreatePdf;
  dialog.m_bDwf = s.bCreateDwf;
  dialog.m_bPlt = s.bCreatePlt;
  dialog.m_bSetLtScale = m_run.m_bSetLtScale;
  dialog.m_dLtScale = m_run.m_dLtScale;
  dialog.m_bOnlyMissing = s.OnlyPrnNotCrDwg;
  dialog.m_bSaveAfterEach = s.AfterPrnToSave;
  dialog.m_bSaveAfterEachEnabled = SettingIsOne(m_run.m_strShowBtnSave);
  if (dialog.do_modal() != ui::IDOK)
    return;
  s.bCreateDwg = dialog.m_bSplit != 0;
  s.bCreatePdf = dialog.m_bPdf != 0;
  s.bCreateDwf = dialog.m_bDwf != 0;
  s.bCreatePlt = dialog.m_bPlt != 0;
  m_run.m_bSetLtScale = dialog.m_bSetLtScale;
  m_run.m_dLtScale = dialog.m_dLtScale;
  s.OnlyPrnNotCrDwg = dialog.m_bOnlyMissing;
  s.AfterPrnToSave = dialog.m_bSaveAfterEach;
  // A file that refuses the write leaves the values in force all the same, for this session.
  const std::filesystem::path file = GetModuleFolder() / kToolSettingsFile;
  auto put = [&file](const char* key, int value) {
    return platform::profile::write_string(file, "Setting", key, std::to_string(value)).ok();
  };
  // Both writes run before either result is tested; joining the calls with && would skip the
  // second key once the first had failed. Only these two options are written to the file here, the
  // other values just live in memory.
  const bool onlyMissingKept = put("OnlyPrnNotCrDwg", s.OnlyPrnNotCrDwg);
  const bool saveAfterEachKept = put("AfterPrnToSave", s.AfterPrnToSave);
  if (!onlyMissingKept || !saveAfterEachKept)
    ShowInfoMsg(platform::text::format(kOptionsNotSaved, file.string().c_str()));
}

namespace {

constexpr ui::Colour kMissingFontRed = ui::rgb(255, 0, 0);
constexpr const char* kNoRowSelected = "请首先选中蓝色的文件名再重试！";

}  // namespace

// Runs the recognition in one of two ways. Mode 1 works on the selected row's drawing, where the
// user picks a window; any other mode goes through all ticked drawings, opening each, checking its
// fonts and searching it. The mode is kept in m_search, which offers it again next time and reads
// it during the search, so it must be stored before RecognizeDrawingFrames runs.
void CDlgVantorMultPlot::OnAutoRecognize() {
  if (m_run.m_bBusy)
    return;
  cad::Host& host = m_module.host;
  CDlgAuthorAsk ask(hwnd());
  ask.RecognitionMode = m_search.m_nRecognitionMode;
  if (ask.do_modal() != ui::IDOK)
    return;
  m_search.m_nRecognitionMode = ask.RecognitionMode;
  const CPlotCheckSettings& s = Settings();
  if (m_search.m_nRecognitionMode == 1) {
    ui::GridRow* row = m_wndGrid.selected_row();
    if (row == nullptr) {
      ShowInfoMsg(kNoRowSelected);
      return;
    }
    // The selection may be a frame row, whose parent is the drawing, or the drawing row itself,
    // which has no parent.
    ui::GridRow* drawing = row->parent() ? row->parent() : row;
    const std::string path = drawing->item(m_columns.filePath)->text();
    (void)ActivateOrOpenDwg(m_module, path, 1);  // the document looked up below decides
    cad::Document* document = DocumentOfPath(path);
    if (document == nullptr)
      return;
    host.documents().activate(document);
    document->lock_for_write();
    SetLayerOn(document->database(), "SYN_TK", true);
    host.send_string_to_execute(document, "UCS W\n", false);
    // The manager is hidden so the user can pick in the drawing. The document stays locked across
    // the whole search and is unlocked only after the window is back.
    show(false);
    m_search.RecognizeDrawingFrames(drawing, s.TKAuthorType);
    m_wndGrid.select(row);
    show(true);
    document->unlock();
    return;
  }
  // The ticked rows are collected before any file is opened, and their old frame rows are dropped
  // so that a repeated recognition does not list the same frames twice.
  std::vector<ui::GridRow*> drawings;
  for (int i = 0; i < m_wndGrid.row_count(); ++i) {
    ui::GridRow* row = m_wndGrid.row(i);
    if (row->item(m_columns.select)->checked()) {
      m_batch.RemoveFrameRows(row);
      drawings.push_back(row);
    }
  }
  if (drawings.empty()) {
    ShowInfoMsg("请首先选择要识别的图纸！");
    return;
  }
  // Remembered before the loop, which activates one drawing after another. With several drawings
  // this one is brought back at the end; a single drawing stays open and in front so its result
  // can be seen.
  const cad::Document* active = host.documents().active();
  for (ui::GridRow* drawing : drawings) {
    const std::string path = drawing->item(m_columns.filePath)->text();
    // Only a drawing the recognition opened is closed again: the user's stays open.
    const bool usersOwn = DocumentOfPath(path) != nullptr;
    if (!ActivateOrOpenDwg(m_module, path, 1)) {
      host.print(platform::text::format("\n打开文件[%s]失败\n", path.c_str()));
      continue;
    }
    if (cad::Document* document = DocumentOfPath(path)) {
      host.documents().activate(document);
      document->lock_for_write();
      host.send_string_to_execute(document, "UCS W\n", false);
      (void)AcadZoomExtents(host);  // the view only: the search reads the database
      std::string fonts;
      if (m_search.FindMissingFonts(document->database(), &fonts)) {
        drawing->item(m_columns.fileName)->set_colours(kMissingFontRed, ui::rgb(0, 0, 255));
        drawing->item(m_columns.warning)->set_text(fonts);
      }
      // An author type of -1 skips the search only: the drawing is still opened, zoomed and
      // checked for missing fonts.
      if (s.TKAuthorType != -1)
        m_search.RecognizeDrawingFrames(drawing, s.TKAuthorType);
      document->unlock();
    }
    if (drawings.size() > 1 && !usersOwn)
      (void)CloseOpenDwg(m_module, path);  // one that stays open is in sight, unsaved
  }
  if (drawings.size() > 1)
    ActivateIfOpen(host, active);
  // The recognition is over: a host left without a drawing is only told.
  (void)EnsureDocumentOrSay(host);
}

// Adds a single frame row from a window picked in the selected row's drawing. A frame block found
// in the window only prefills the dialog; without one the user types the values. The lock is
// released before the pick, and every path after show(false) reaches show(true).
void CDlgVantorMultPlot::OnAddFrameByWindow() {
  if (m_run.m_bBusy)
    return;
  cad::Host& host = m_module.host;
  ui::GridRow* selectedRow = m_wndGrid.selected_row();
  if (selectedRow == nullptr) {
    ShowInfoMsg(kNoRowSelected);
    return;
  }
  ui::GridRow* drawing = selectedRow->parent() ? selectedRow->parent() : selectedRow;
  const std::string path = drawing->item(m_columns.filePath)->text();
  (void)ActivateOrOpenDwg(m_module, path, 1);  // the document looked up below decides
  cad::Document* document = DocumentOfPath(path);
  if (document) {
    host.documents().activate(document);
    document->lock_for_write();
    SetLayerOn(document->database(), "SYN_TK", true);
    document->unlock();
  }
  show(false);
  host.print("\n请选择需要进行拆分的当前添加的图框图幅已经存在范围，ESC取消：\n");
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  CCADWorkOperate operate(m_module);
  if (operate.PickWindow(&x1, &y1, &x2, &y2)) {
    CDlgGetNameCode dialog(m_module, hwnd());
    CFoundFrame frame;
    const bool inWindow = m_search.FindFrameInWindow(x1, y1, x2, y2, &frame);
    if (inWindow) {
      dialog.DrawName = frame.name;
      dialog.DrawCode = frame.code;
      dialog.PageNum = frame.pageNum;
      dialog.PageCount = frame.pageMax;
      dialog.SheetSize = frame.sheet;
      // The orientation comes from the picked window, not from the block: a window 297 wide and
      // 420 high gives 1, upright, and a square one gives 0. The absolute values make the result
      // the same whichever corner was picked first.
      dialog.Orientation = std::fabs(y2 - y1) > std::fabs(x2 - x1) ? 1 : 0;
    }
    if (dialog.do_modal() == ui::IDOK && (!dialog.DrawCode.empty() || !dialog.DrawName.empty())) {
      // The extents are the picked corners, even when a block was found, while name, code, pages
      // and sheet are the dialog's final values. Layout, completed and edition are not in the
      // dialog, so they come from the found block or stay empty. Sheet "A3" with orientation 1
      // gives the block name "SYN_TK_A3_V_0_TQ".
      CFoundFrame added{dialog.DrawCode, dialog.DrawName, inWindow ? frame.layout : ""};
      added.minX = x1;
      added.minY = y1;
      added.maxX = x2;
      added.maxY = y2;
      added.pageNum = dialog.PageNum;
      added.pageMax = dialog.PageCount;
      added.sheet = dialog.SheetSize;
      added.completed = inWindow ? frame.completed : "";
      added.edition = inWindow ? frame.edition : "";
      added.blockName = platform::text::format("SYN_TK_%s_%s_0_TQ", dialog.SheetSize.c_str(),
                                               dialog.Orientation == 1 ? "V" : "H");
      std::unique_ptr<CPlotNode> node = m_batch.CreateNode(added);
      // The frame takes the drawing row's id and version, which tie it to its file, before the row
      // takes over the node: after std::move the local pointer is empty.
      node->m_strDwgKey = drawing->item(m_columns.fileId)->text();
      node->m_nFileVer = LeadingInteger(drawing->item(m_columns.fileVer)->text());
      m_batch.AddFrameRow(drawing, std::move(node));
    }
  }
  m_wndGrid.select(selectedRow);
  show(true);
}

void CDlgVantorMultPlot::OnSplitRecognize() {
  if (m_run.m_bBusy)
    return;
  cad::Host& host = m_module.host;
  cad::Document* document = host.documents().current();
  if (document != nullptr)
    document->lock_for_write();
  if (!AcadZoomExtents(host))
    host.print("\n全屏显示失败.\n");
  if (document != nullptr)
    document->unlock();
}

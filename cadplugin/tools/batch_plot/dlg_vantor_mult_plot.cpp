/*
 * Builds the batch plot manager's window and turns its messages into calls on the frame batch and
 * the plot run. The constructor registers the template and publishes the window through a
 * file-wide pointer, and InitManager then fills in the grid, the settings and the clipboard hook.
 * Button clicks come through on_command, while closing, clipboard and context-menu messages come
 * through window_proc. The handlers here that change rows or close the window first check the
 * run's busy flag. Closing goes from OnExit to CloseManager, which parks the object in a second
 * file-wide slot instead of deleting it under its own handler.
 */
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"

#include <system_error>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/row_images.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/tools/batch_plot/batch/batch_input.h"
#include "cadplugin/tools/batch_plot/batch/plot_nodes.h"
#include "cadplugin/tools/batch_plot/manager_buttons.h"
#include "platform/fs/folders.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/win/clipboard_viewers.h"

namespace ui = platform::ui;
namespace win = platform::win;
namespace fs = std::filesystem;

namespace {

// Controls given WS_CHILD alone start hidden: 全选, 全不选, 拆分识别 and the static that only marks the
// grid's place. Positions and sizes are in dialog units, so real pixels are known only once the
// dialog exists.
ui::DialogTemplate ManagerTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  const ui::Uint check = child | ui::BS_AUTOCHECKBOX;
  ui::DialogTemplate d;
  d.caption = "多文件批量转换/打印管理器";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU;
  d.font_face = "MS Shell Dlg";
  d.font_points = 9;
  d.rect = ui::DluRect{0, 0, 580, 357};
  d.controls = {
      {"Button", "自动识别图纸", IDC_AUTO_FIND, child, ui::DluRect{187, 6, 70, 24}},
      {"Button", "拉框添加图纸", IDC_WINDOW_ADD, child, ui::DluRect{261, 6, 70, 24}},
      {"Button", "效果预览", IDC_PREVIEW, child, ui::DluRect{335, 6, 57, 24}},
      {"Button", "图纸打印", IDC_PLOT, child, ui::DluRect{396, 6, 57, 24}},
      {"Button", "保存上传", ui::IDOK, child | ui::BS_DEFPUSHBUTTON, ui::DluRect{457, 6, 57, 24}},
      {"Button", "退出", ui::IDCANCEL, child, ui::DluRect{518, 6, 57, 24}},
      {"Button", "删除图幅", IDC_DELETE_FRAMES, child, ui::DluRect{6, 105, 35, 38}},
      {"Button", "批量设置", IDC_BATCH_SET, child, ui::DluRect{6, 23, 35, 38}},
      {"Button", "全选", IDC_SELECT_ALL, win::WS_CHILD, ui::DluRect{6, 230, 35, 15}},
      {"Button", "全不选", IDC_SELECT_NONE, win::WS_CHILD, ui::DluRect{6, 224, 35, 30}},
      {"Button", "驱动模板", IDC_DRIVER, child, ui::DluRect{6, 187, 35, 38}},
      {"Button", "生成选项", IDC_OPTIONS, child, ui::DluRect{6, 146, 35, 38}},
      {"Button", "拆分识别", IDC_SPLIT_FIND, win::WS_CHILD, ui::DluRect{6, 230, 38, 24}},
      {"Static", "", IDC_GRID_PLACE, win::WS_CHILD, ui::DluRect{47, 35, 528, 309}},
      {"Button", "定位图幅", IDC_LOCATE, child, ui::DluRect{6, 64, 35, 38}},
      {"Button", "图幅全选/全不选", IDC_TOGGLE_SELECT, check, ui::DluRect{47, 21, 79, 10}},
      {"Button", "图幅全部展开/隐藏", IDC_TOGGLE_EXPAND, check, ui::DluRect{47, 8, 79, 10}},
  };
  return d;
}

// The manager's strings of the string table.
constexpr std::pair<int, const char*> kStrings[] = {
    {39039, "图纸多文件打印管理器"},
    {39028, "请首先进行【打印】，再选择需要【保存】的图幅."},
    {39031, "图纸【%s】未生成DWG文件，不能保存."},
    {39032, "图纸【%s】未生成PLT文件，不能保存."},
    {39033, "图纸【%s】未生成PDF文件，不能保存."},
    {39034, "图纸【%s】未生成DWF文件，不能保存."},
    {39036, "请选择需要【修改】的图幅."},
    {39030, "请首先进行【图幅自动识别】，再重试次功能！"},
};

CDlgVantorMultPlot* g_pVantorMultPlot = nullptr;
// A closed manager waits here until the next command or the module's end: its window is
// gone, but the handler that closed it may still run on the object.
std::unique_ptr<CToolWindow> g_closedManager;

// Exact match: an empty setting, "01" or "true" all count as off.
bool IsOne(const std::string& setting) {
  return setting == "1";
}

}  // namespace

// Can be called repeatedly, since an id that is already registered is skipped and keeps its
// present template or text.
void RegisterVantorPlotResources() {
  if (!ui::find_dialog(IDD_VANTOR_MULT_PLOT))
    ui::register_dialog(IDD_VANTOR_MULT_PLOT, ManagerTemplate());
  for (const auto& [id, text] : kStrings)
    if (!ui::has_string(id))
      ui::register_string(id, text);
}

CDlgVantorMultPlot* VantorMultPlot() {
  return g_pVantorMultPlot;
}

// Runs the closed manager's destructor, so it must not be called from one of that manager's own
// handlers. With nothing parked it does nothing.
void FreeClosedVantorMultPlot() {
  g_closedManager.reset();
}

// The comma expression registers the template before the Dialog base receives its id. The members
// are handed the parameter `module` and not m_module, because m_module is declared after them and
// is not yet bound when they are built. m_batch keeps working on the grid, columns and settings
// declared ahead of it, so that order in the class matters.
CDlgVantorMultPlot::CDlgVantorMultPlot(CAcorelModule& module, ui::Hwnd owner)
    : Dialog((RegisterVantorPlotResources(), IDD_VANTOR_MULT_PLOT), owner),
      m_batch(m_wndGrid, m_columns, module.plotCheck, m_plotSettings),
      m_search(module, m_batch),
      m_run(module, m_plotSettings, m_batch, *this),
      m_module(module) {
  // A deleted frame's PDF is no longer waited for.
  m_batch.m_onNodeFreed = [this](const CPlotNode* node) { m_run.DropPdfWait(node); };
  g_pVantorMultPlot = this;
}

// A window handle is still there only if the object dies without CloseManager; the clipboard chain
// must then be left here. The pointer is cleared only if it is this object's: a parked manager may
// be freed after a new one has registered itself, and must not wipe out the new one's entry.
CDlgVantorMultPlot::~CDlgVantorMultPlot() {
  if (hwnd())
    LeaveClipboardChain();
  if (g_pVantorMultPlot == this)
    g_pVantorMultPlot = nullptr;
}

bool CDlgVantorMultPlot::on_init_dialog() {
  Dialog::on_init_dialog();
  return true;
}

// The order counts: the grid exists before its columns are built, the sets are loaded before the
// bar code number overrides them, and the result folder is set before the batch is shown.
bool CDlgVantorMultPlot::InitManager() {
  const CPlotCheckSettings& s = Settings();
  set_text(s.PlotDlgTitle.empty() ? "多文件批量转换/打印管理器" : s.PlotDlgTitle);
  // The hidden static supplies the grid's rectangle in pixels; without it the grid takes the whole
  // client area.
  ui::Control* place = item(IDC_GRID_PLACE);
  const ui::Rect at = place ? place->rect() : client_rect();
  if (m_wndGrid.Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER, at, hwnd(), IDC_DWG_GRID)
          .ok()) {
    m_wndGrid.set_font(font());
    m_wndGrid.m_pOwner = this;
    m_wndGrid.set_image_list(RowImageList());
  }
  m_columns = BuildFrameGridColumns(m_wndGrid, s);
  SetUpManagerButtons(*this);
  if (ui::Control* plot = item(IDC_PLOT); plot && !s.BtnPrnText.empty())
    plot->set_text(s.BtnPrnText);
  // Only an explicit "0" disables saving, so a missing setting leaves the button usable. The
  // recognition buttons below work the other way round and appear only for "1".
  if (ui::Control* save = item(ui::IDOK); save && s.ShowBtnSave == "0")
    save->enable(false);
  if (ui::Control* autoFind = item(IDC_AUTO_FIND))
    autoFind->show(IsOne(s.ShowBtnAuto));
  // One setting governs both buttons.
  for (int id : {IDC_SPLIT_FIND, IDC_WINDOW_ADD})
    if (ui::Control* button = item(id))
      button->show(IsOne(s.ShowBtnSplit));

  LoadPlotSetsIni(m_plotSettings, GetAppDataFolder(), GetModuleFolder());
  // Given a number, it replaces both stamp flags just read from the file; an empty text keeps the
  // file's values. strtol stops at the first non-digit, so "1x" gives 1 and a text without leading
  // digits gives 0.
  if (!m_strBarCodeShowNum.empty()) {
    const int show = static_cast<int>(std::strtol(m_strBarCodeShowNum.c_str(), nullptr, 10));
    m_plotSettings.m_stamp.nShowCodeText = show;
    m_plotSettings.m_stamp.nShowStampText = show;
  }
  m_batch.m_strResultFolder = platform::fs::temp_folder() / kResultFolderName;
  std::error_code ec;
  fs::create_directories(m_batch.m_strResultFolder, ec);  // a failure shows in the writes later
  // Both boxes start ticked, so the first click unticks them and their handlers deselect or
  // collapse the rows.
  for (int id : {IDC_TOGGLE_EXPAND, IDC_TOGGLE_SELECT})
    if (auto* box = item_as<ui::Button>(id))
      box->set_check(ui::BST_CHECKED);
  if (m_bWithCheckResults == 1)
    m_batch.LoadBatchWithCheckResults();
  else
    m_batch.RefreshGrid();
  // The next viewer may rightly be null when the manager is the last in the chain, so membership
  // is kept in a flag of its own and not read from the handle.
  m_hNextViewer = win::set_clipboard_viewer(hwnd());
  m_bInViewerChain = true;
  return true;
}

// The leading :: picks the free function; without it the name would resolve to this member.
platform::cad::Document* CDlgVantorMultPlot::DocumentOfPath(const std::string& path) const {
  return ::DocumentOfPath(m_module.host, path);
}

// The question is asked only when the grid has rows; an empty manager closes at once.
void CDlgVantorMultPlot::OnExit() {
  if (m_run.m_bBusy)
    return;
  if (!m_wndGrid.AllRows().empty() &&
      ShowMsgBox(kCloseQuestion, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  CloseManager();
}

// Clearing the flag first makes a second call harmless, as when CloseManager has left the chain
// and the destructor follows.
void CDlgVantorMultPlot::LeaveClipboardChain() {
  if (!m_bInViewerChain)
    return;
  m_bInViewerChain = false;
  (void)win::change_clipboard_chain(hwnd(), m_hNextViewer);  // the manager goes either way
}

void CDlgVantorMultPlot::CloseManager() {
  // Waiting PDFs are dropped: a PDF copied later is no frame's.
  m_run.m_arrPdfWaits.clear();
  // Must come before destroy(), because the chain is left by window handle.
  LeaveClipboardChain();
  m_batch.DeleteAllNodes();
  (void)destroy();  // the window goes whether or not it answers
  g_pVantorMultPlot = nullptr;
  // The slot is emptied now; the object lives on until this handler has returned.
  g_closedManager = std::move(m_module.plotManager);
}

// Enter reaches this too, as 保存上传 is the default button. The base handler is not called, so saving
// does not by itself end the dialog.
void CDlgVantorMultPlot::on_ok() {
  OnSaveUpload();
}

// Esc and 退出 both take the same guarded way out as the window's close box.
void CDlgVantorMultPlot::on_cancel() {
  OnExit();
}

void CDlgVantorMultPlot::OnSelectAll() {
  if (m_run.m_bBusy)
    return;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    row->replace_item(m_columns.select, ui::GridItem::make_check(true));
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::OnSelectNone() {
  if (m_run.m_bBusy)
    return;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    row->replace_item(m_columns.select, ui::GridItem::make_check(false));
  m_wndGrid.invalidate();
}

// The auto check box has already flipped when the click arrives, so its state is the wanted one.
// Only rows that differ get a new item: with the box ticked and 3 of 10 rows unticked, 3 items are
// replaced.
void CDlgVantorMultPlot::OnToggleSelectAll() {
  if (m_run.m_bBusy)
    return;
  auto* box = item_as<ui::Button>(IDC_TOGGLE_SELECT);
  const bool ticked = box && box->check() == ui::BST_CHECKED;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    if (row->item(m_columns.select)->checked() != ticked)
      row->replace_item(m_columns.select, ui::GridItem::make_check(ticked));
  m_wndGrid.invalidate();
}

// Only drawing rows are expanded or collapsed, since the frame rows lie under them.
void CDlgVantorMultPlot::OnToggleExpandAll() {
  if (m_run.m_bBusy)
    return;
  auto* box = item_as<ui::Button>(IDC_TOGGLE_EXPAND);
  const bool ticked = box && box->check() == ui::BST_CHECKED;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    if (row->item(m_columns.nodeType)->text() == kDrawingRow)
      m_wndGrid.expand(row, ticked);
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::OnDeleteFrames() {
  if (m_run.m_bBusy)
    return;
  const std::vector<ui::GridRow*> rows = m_batch.TickedFrameRows();
  if (rows.empty())
    return;
  if (ShowMsgBox("确定要删除所有选中的图幅吗？", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  m_batch.DeleteFrameRows(rows);
}

// Works on the grid's selected row, not on the ticked ones.
void CDlgVantorMultPlot::OnLocateFrame() {
  if (m_run.m_bBusy)
    return;
  ui::GridRow* row = m_wndGrid.selected_row();
  if (m_batch.IsFrameRow(row))
    ZoomToFrame(m_wndGrid.IndexOf(row));
}

void CDlgVantorMultPlot::OnPlot() {
  m_run.Plot();
}

void CDlgVantorMultPlot::OnPreview() {
  m_run.Preview();
}

// The message is passed on before the manager looks at the clipboard, so the viewers behind it are
// told whatever TakeClipboardPdf does.
void CDlgVantorMultPlot::OnDrawClipboard() {
  if (m_hNextViewer != ui::kNoWindow)
    (void)win::send_message(m_hNextViewer, win::WM_DRAWCLIPBOARD, 0, 0);  // answers nothing
  m_run.TakeClipboardPdf(hwnd());
}

// Returns false for other notifications and unknown ids. OK and Cancel are not listed because
// on_ok and on_cancel handle them.
bool CDlgVantorMultPlot::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_SELECT_ALL:
      OnSelectAll();
      return true;
    case IDC_SELECT_NONE:
      OnSelectNone();
      return true;
    case IDC_TOGGLE_SELECT:
      OnToggleSelectAll();
      return true;
    case IDC_TOGGLE_EXPAND:
      OnToggleExpandAll();
      return true;
    case IDC_DELETE_FRAMES:
      OnDeleteFrames();
      return true;
    case IDC_LOCATE:
      OnLocateFrame();
      return true;
    case IDC_DRIVER:
      OnDriverTemplate();
      return true;
    case IDC_OPTIONS:
      OnOutputOptions();
      return true;
    case IDC_AUTO_FIND:
      OnAutoRecognize();
      return true;
    case IDC_WINDOW_ADD:
      OnAddFrameByWindow();
      return true;
    case IDC_SPLIT_FIND:
      OnSplitRecognize();
      return true;
    case IDC_PLOT:
      OnPlot();
      return true;
    case IDC_PREVIEW:
      OnPreview();
      return true;
    case IDC_BATCH_SET:
      OnBatchSettings();
      return true;
    default:
      return false;
  }
}

ui::LResult CDlgVantorMultPlot::window_proc(ui::Uint message, ui::WParam wparam,
                                            ui::LParam lparam) {
  switch (message) {
    // Returning 0 without the base handler keeps the window open when OnExit refuses or the user
    // answers no.
    case win::WM_CLOSE:
      OnExit();
      return 0;
    case win::WM_DRAWCLIPBOARD:
      OnDrawClipboard();
      return 0;
    // wparam is the viewer leaving and lparam the one after it. In a chain manager, A, B: if A
    // leaves, the stored next viewer becomes B; if B leaves, the message goes on to A, which has
    // to relink itself.
    case win::WM_CHANGECBCHAIN:
      if (static_cast<ui::Hwnd>(wparam) == m_hNextViewer)
        m_hNextViewer = static_cast<ui::Hwnd>(lparam);
      else if (m_hNextViewer != ui::kNoWindow)
        (void)win::send_message(m_hNextViewer, message, wparam, lparam);  // answers nothing
      return 0;
    // The two halves of lparam are signed screen coordinates. On a monitor left of the primary one
    // x can be negative: a low word of 65526 must become -10, which the cast to short does. A menu
    // opened from the keyboard arrives as (-1, -1).
    case ui::WM_CONTEXTMENU:
      OnContextMenu(ui::Point{static_cast<int>(static_cast<short>(lparam & 0xFFFF)),
                              static_cast<int>(static_cast<short>((lparam >> 16) & 0xFFFF))});
      return 0;
    default:
      return Dialog::window_proc(message, wparam, lparam);
  }
}

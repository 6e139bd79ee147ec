/*
 * Runs the drawing check in a tabbed modeless window and hands its results to the plot manager.
 * LoadFileList reads the list of drawings and starts a timer; each tick opens a drawing or reads
 * part of one, so the host stays usable in between. All three grids keep one top row per drawing,
 * at the same index as the path and id lists, and findings become its sub rows. Buttons used
 * during the check are remembered and carried out by FinishCheck. Frame rows point into the
 * collector, which must therefore outlive their use.
 */
#include "cadplugin/tools/dwg_check/dlg_dwg_check.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/listed_paths.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/dialogs/row_images.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/view_text.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/plot/paint/aci_palette.h"
#include "platform/fs/file_ops.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/messages.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// All three are looked up in the application data folder: the drawings to check, the column set,
// and the standard layers.
constexpr const char* kTmpCmdDataIni = "TmpCmdData.ini";
constexpr const char* kDwgCheckSetIni = "DwgCheckSet.ini";
constexpr const char* kTmpLayersInfoIni = "TmpLayersInfo.ini";
// What m_nPendingButton holds for a frame double-clicked during the check: no control id.
constexpr int kPendingShowFrame = -1;
constexpr int kTabRaisePx = 27;
// The check's steps: each holds the host at most about this long (one frame or one
// drawing's opening at least), the next follows at the timer's shortest interval.
constexpr auto kCheckStepTime = std::chrono::milliseconds(50);
// The timer is used as a one-shot: on_timer kills it before a step and sets it again only while
// the check goes on.
constexpr ui::Uint kCheckStepTimer = 1;
constexpr ui::Uint kCheckStepDelayMs = 10;
constexpr ui::Colour kRed = ui::rgb(255, 0, 0);
constexpr ui::Colour kBlue = ui::rgb(0, 0, 255);
constexpr ui::Colour kWhite = ui::rgb(255, 255, 255);

// The grid placeholder lacks WS_VISIBLE because only its rectangle is used, as the place for the
// tabs and grids. The edit, the placeholder and the close button share the right edge 581 (6 + 575
// and 519 + 62).
ui::DialogTemplate CheckTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  ui::DialogTemplate dialog;
  dialog.caption = "设计标准检查";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU;
  dialog.font_face = "MS Shell Dlg";
  dialog.font_points = 8;
  dialog.rect = ui::DluRect{0, 0, 587, 354};
  dialog.controls = {
      {"Edit", "", IDC_DWG_CHECK_SUMMARY,
       child | ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_BORDER, ui::DluRect{6, 6, 575, 52}},
      {"Static", "", IDC_DWG_CHECK_GRID_RECT, win::WS_CHILD, ui::DluRect{6, 82, 575, 245}},
      {"Button", "应用", IDC_DWG_CHECK_APPLY, child | ui::WS_TABSTOP,
       ui::DluRect{449, 331, 62, 17}},
      {"Button", "关闭", ui::IDCANCEL, child | ui::WS_TABSTOP, ui::DluRect{519, 331, 62, 17}},
  };
  return dialog;
}

// The colour number at the start of the text is looked up in the palette; an entry of 0 is shown
// as white.
ui::Colour AciColour(const std::string& text) {
  const std::uint32_t value =
      platform::cad::plot::aci_to_rgb(static_cast<int>(LeadingInteger(text)));
  if (value == 0)
    return kWhite;
  // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 255, 128, 0.
  return ui::rgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace

// Holds a closed window's object until the next check command resets it. CloseCheck runs inside
// that object, so it cannot free it there.
std::unique_ptr<CToolWindow>& RetiredCheckWindow() {
  static std::unique_ptr<CToolWindow> retired;
  return retired;
}

// Runs for every window made; the lookup keeps the template from being registered twice.
void RegisterDwgCheckResources() {
  if (!ui::find_dialog(IDD_DWG_CHECK))
    ui::register_dialog(IDD_DWG_CHECK, CheckTemplate());
  RegisterRowImages();
}

// The slot holds the base type CToolWindow, hence the cast. Null without a module or with an empty
// slot.
CDlgDwgCheck* DwgCheckWindow() {
  CAcorelModule* module = Acorel();
  return module != nullptr ? dynamic_cast<CDlgDwgCheck*>(module->dwgCheckWindow.get()) : nullptr;
}

// The base grid handles the message first, so the selected row is already the one that was
// clicked.
ui::LResult CDwgCheckGridCtrl::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  const ui::LResult answer = Grid::window_proc(message, wparam, lparam);
  if (message == ui::WM_LBUTTONDBLCLK && m_pOwner != nullptr && selected_row() != nullptr) {
    // The edit a double click starts has no use here.
    if (editing())
      end_edit(false);
    m_pOwner->OnFrameDoubleClick(selected_row());
  }
  return answer;
}

// The comma expression registers the template before the Dialog base receives its id; the
// constructor body would be too late for that.
CDlgDwgCheck::CDlgDwgCheck(CAcorelModule& module, ui::Hwnd parent)
    : Dialog((RegisterDwgCheckResources(), IDD_DWG_CHECK), parent),
      m_module(module),
      m_settings(FrameSettingsOf(module)) {}

// The host holds a plain pointer to m_watch, which must not outlast this object.
CDlgDwgCheck::~CDlgDwgCheck() {
  Watch(false);
}

// Commands can run between two check steps and alter the drawing being read, so the collector is
// told before each one. There is no collector before LoadFileList has made it or after CloseCheck.
void CDlgDwgCheck::CheckWatch::command_will_start(std::string_view) {
  if (m_owner.m_collector)
    m_owner.m_collector->DrawingMayHaveChanged();
}

// Only notes the loss; the next ReadDrawing lists what was read and moves on. The flag spares it
// from looking up a document that is on its way out.
void CDlgDwgCheck::CheckWatch::document_to_be_destroyed(cad::Document& document) {
  if (&document == m_owner.m_pCheckDocument) {
    m_owner.m_bCheckDocumentGone = true;
    if (m_owner.m_collector)
      m_owner.m_collector->DrawingMayHaveChanged();
  }
}

// The flag makes repeated calls harmless: the reactor is added once, and the destructor may switch
// off what on_timer has switched off already.
void CDlgDwgCheck::Watch(bool on) {
  if (on == m_bWatching)
    return;
  if (on)
    m_module.host.add_reactor(&m_watch);
  else
    m_module.host.remove_reactor(&m_watch);
  m_bWatching = on;
}

bool CDlgDwgCheck::on_init_dialog() {
  Dialog::on_init_dialog();
  ui::Control* placeholder = item(IDC_DWG_CHECK_GRID_RECT);
  const ui::Rect at = placeholder != nullptr ? placeholder->rect() : client_rect();
  auto make = [&](CDwgCheckGridCtrl& grid, int id, bool shown) {
    const ui::Uint style = win::WS_CHILD | (shown ? win::WS_VISIBLE : 0);
    const bool made = grid.create_control("GridCtrl", "", style, at, hwnd(), id).ok();
    grid.set_font(font());
    return made;
  };
  // The tab window first, so that the grids over its page area paint above it.
  ui::Rect strip = at;
  // The tab window starts 27 pixels above the grids and shares their bottom edge, which leaves its
  // labels visible over them.
  strip.top -= kTabRaisePx;
  if (!m_tabs.Create(win::WS_CHILD | win::WS_VISIBLE, strip, hwnd(), 0).ok())
    return false;
  m_tabs.set_font(font());
  const char* labels[] = {"图纸列表", "非标准图层", "非标准字体"};
  for (int i = 0; i < 3; ++i) {
    // A page is an empty place the tabs show and hide; the grids over it are the dialog's.
    (void)m_pages[i].create_control("Static", "", win::WS_CHILD, ui::Rect{}, m_tabs.hwnd(), 0);
    m_tabs.AddTab(&m_pages[i], labels[i]);
  }
  if (!make(m_gridFrames, IDC_DWG_CHECK_FRAMES, true))
    return false;
  m_gridFrames.m_pOwner = this;
  m_gridFrames.set_image_list(RowImageList());
  m_gridFrames.insert_column(0, "文件名称", 250);
  m_gridFrames.insert_column(1, "图幅", 80);
  m_gridFrames.insert_column(2, "所在布局", 100);
  // Counts that disagree are reported here; the grid then goes on with its fixed columns only.
  std::string message;
  m_columns = ReadCheckColumns(GetAppDataFolder() / kDwgCheckSetIni, &message);
  if (!message.empty())
    ShowInfoMsg(message);
  for (const CheckColumn& column : m_columns.columns) {
    // Positions start at 3, right behind the three fixed columns, and follow without gaps, so each
    // insertion goes to the current end.
    m_gridFrames.insert_column(column.position, column.key, column.widthPx);
    m_gridFrames.set_column_hidden(column.position, !column.shown);
  }
  // The two hidden columns come after a variable number of configured ones, so their indexes are
  // kept in members. NodeType holds "0" for a drawing row and "1" for a frame row.
  m_nExtentsColumn = m_gridFrames.insert_column(m_gridFrames.column_count(), "图纸范围", 0);
  m_gridFrames.set_column_hidden(m_nExtentsColumn, true);
  m_nNodeTypeColumn = m_gridFrames.insert_column(m_gridFrames.column_count(), "NodeType", 0);
  m_gridFrames.set_column_hidden(m_nNodeTypeColumn, true);

  if (!make(m_gridLayers, IDC_DWG_CHECK_LAYERS, false) ||
      !make(m_gridFonts, IDC_DWG_CHECK_FONTS, false))
    return false;
  m_gridLayers.insert_column(0, "图层名称", 260);
  m_gridLayers.insert_column(1, "图层颜色", 80, ui::GridAlign::kCenter);
  m_gridLayers.insert_column(2, "图层线型", 120);
  m_gridLayers.insert_column(3, "标准图层颜色", 120, ui::GridAlign::kCenter);
  m_gridLayers.insert_column(4, "标准图层线型", 120);
  m_gridFonts.insert_column(0, "样式名称", 250);
  m_gridFonts.insert_column(1, "字体文件", 150);
  m_gridFonts.insert_column(2, "是否大字体", 100);
  m_gridFonts.insert_column(3, "大字体文件", 150);
  m_gridFonts.insert_column(4, "NodeType", 0);
  m_gridFonts.set_column_hidden(4, true);

  // Matches the frame grid, the only one created visible.
  m_nActiveTab = 0;
  return true;
}

ui::LResult CDlgDwgCheck::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  // The new tab's index arrives in wparam. Notices about moving or about to change are answered
  // with 0 and go no further.
  if (message == ui::tab_message(ui::kMsgOnChangeActiveTab)) {
    OnChangeActiveTab(static_cast<int>(wparam));
    return 0;
  }
  if (message == ui::tab_message(ui::kMsgOnMoveTab) ||
      message == ui::tab_message(ui::kMsgOnChangingActiveTab))
    return 0;
  return Dialog::window_proc(message, wparam, lparam);
}

void CDlgDwgCheck::OnChangeActiveTab(int index) {
  // The index is used on an array of three grids, so others are refused; a repeated click on the
  // open tab does nothing.
  if (index < 0 || index > 2 || index == m_nActiveTab)
    return;
  ui::WaitCursor wait;
  m_nActiveTab = index;
  CDwgCheckGridCtrl* grids[] = {&m_gridFrames, &m_gridLayers, &m_gridFonts};
  for (int i = 0; i < 3; ++i)
    grids[i]->show(i == index);
  grids[index]->invalidate();
}

// Rebuilds the file lists and grid rows, then only starts the check: it returns before the first
// drawing is opened. The window must exist already, as the grids are filled and the timer is
// attached to it.
void CDlgDwgCheck::LoadFileList() {
  m_counts = CheckCounts{};
  m_module.host.print("\n==读取图层配置信息...\n");
  m_layers = LoadStandardLayers(GetAppDataFolder() / kTmpLayersInfoIni, &m_module.host);
  const std::filesystem::path list = GetAppDataFolder() / kTmpCmdDataIni;
  namespace profile = platform::profile;
  const profile::ReadBatch batch;
  const int count = static_cast<int>(BoundListedCount(
      profile::get_int(list, kCmdDataSection, "FileCount", 0), list, "FileCount", &m_module.host));
  m_fileNames.clear();
  m_filePaths.clear();
  m_fileIds.clear();
  // The keys count from 1: LF1 is the first path and FD1 its id.
  for (int n = 1; n <= count; ++n) {
    using platform::text::format;
    const std::optional<std::string> listed =
        ReadListedPath(list, kCmdDataSection, format("LF%d", n), "不予检查", &m_module.host);
    if (!listed)
      continue;
    const std::string& path = *listed;
    const std::string id =
        profile::get_string(list, kCmdDataSection, format("FD%d", n), "", kListedPathChars);
    // Both kinds of slash end a folder. "C:\a\b.dwg" has its last one at 4, which leaves "b.dwg".
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in "\" names no file.
    if (name.empty())
      continue;
    // These lists grow together and only for accepted files, so their index can lag behind n: if
    // LF1 is skipped, LF2 lands at index 0.
    m_fileNames.push_back(name);
    m_filePaths.push_back(path);
    m_fileIds.push_back(id);
    ++m_counts.files;
  }
  CDwgCheckGridCtrl* grids[] = {&m_gridFrames, &m_gridLayers, &m_gridFonts};
  for (CDwgCheckGridCtrl* grid : grids) {
    grid->remove_all();
    // Rows are added in list order to every grid; ReadDrawing and ShowFrame rely on row d being
    // m_filePaths[d].
    for (const std::string& name : m_fileNames) {
      auto row = grid->create_row(grid->column_count());
      row->item(0)->set_text(name);
      row->item(0)->set_colours(ui::kDefaultColour, kBlue);
      if (grid == &m_gridFrames) {
        row->item(0)->set_image(kDrawingRowImage);
        row->item(m_nNodeTypeColumn)->set_text("0");
      } else if (grid == &m_gridFonts) {
        row->item(4)->set_text("0");
      }
      grid->add_row(std::move(row));
    }
    grid->invalidate();
  }
  // From here on buttons and double clicks are put off until FinishCheck.
  m_bChecking = true;
  if (m_gridFrames.row_count() == 0) {
    ShowInfoMsg("请首先选择要识别的图纸！");
    m_bChecking = false;
    FinishCheck();
    return;
  }
  m_collector = std::make_unique<FrameCollector>(m_module.host, m_columns, m_settings);
  m_nCheckFile = 0;
  m_pCheckDocument = nullptr;
  Watch(true);
  (void)win::set_timer(hwnd(), kCheckStepTimer, kCheckStepDelayMs);  // 0 only without a window
}

// Carries out one step per tick and either sets the timer again or closes the check.
void CDlgDwgCheck::on_timer(ui::Uint id) {
  if (id != kCheckStepTimer) {
    Dialog::on_timer(id);
    return;
  }
  // Not again while this step runs (opening a drawing pumps messages); a step that found
  // the check done already needs no kill.
  (void)win::kill_timer(hwnd(), kCheckStepTimer);
  if (!m_bChecking)
    return;
  CheckStep();
  if (m_bChecking) {
    (void)win::set_timer(hwnd(), kCheckStepTimer, kCheckStepDelayMs);  // the window is there
    return;
  }
  Watch(false);
  // Taken before FinishCheck, which writes the summary from the counts and may release the
  // collector.
  m_counts.errors = m_collector->errors();
  (void)EnsureDocumentOrSay(m_module.host);  // the check is done: without a drawing it is only told
  // Must stay last: a button put off during the check may close the window here.
  FinishCheck();
}

// Picks the work from the state: a current document is read on, otherwise the next file is opened,
// and with no files left the check ends. The loop runs at least once, so each tick makes progress
// even if one action uses up the whole time.
void CDlgDwgCheck::CheckStep() {
  const auto until = std::chrono::steady_clock::now() + kCheckStepTime;
  do {
    if (m_pCheckDocument != nullptr)
      ReadDrawing(until);
    else if (m_nCheckFile < m_filePaths.size())
      OpenNextDrawing();
    else
      m_bChecking = false;
  } while (m_bChecking && std::chrono::steady_clock::now() < until);
}

// Opens one drawing and prepares the collector; the frames are read by later calls of ReadDrawing.
// A file that fails to open keeps its row without sub rows, and the check goes on with the next.
void CDlgDwgCheck::OpenNextDrawing() {
  cad::Host& host = m_module.host;
  // Must be asked before the call below, which would itself make the drawing an open one.
  const std::string& path = m_filePaths[m_nCheckFile];
  // Only a drawing the check opened itself is closed again after it.
  m_bCheckFileWasOpen = host.documents().find(path) != nullptr;
  if (ActivateOrOpenDwg(m_module, path, 0) == 0) {
    host.print(platform::text::format("\n打开文件[%s]失败\n", path.c_str()));
    ++m_nCheckFile;
    return;
  }
  cad::Document* document = host.documents().find(path);
  if (document == nullptr) {
    LeaveDrawing();
    return;
  }
  host.documents().activate(document);
  host.send_string_to_execute(document, "UCS W\n", false, true, false);
  host.print("\n==识别图框信息...\n");
  document->lock_for_write();
  // The collector gathers the frames of all drawings in one list. If the first drawing gave 4, the
  // second one's begin at index 4.
  m_nFirstFrame = m_collector->frames().size();
  m_collector->BeginFrames(m_fileIds[m_nCheckFile]);
  document->unlock();
  // Set last: this pointer is what makes CheckStep read instead of open.
  m_pCheckDocument = document;
  m_bCheckDocumentGone = false;
}

// Reads frames until the time is up and leaves the document unlocked between steps. Rows are added
// only once, when the drawing is finished or gone; layers and fonts follow in that same last step.
void CDlgDwgCheck::ReadDrawing(std::chrono::steady_clock::time_point until) {
  cad::Host& host = m_module.host;
  const int n = static_cast<int>(m_nCheckFile);
  cad::Document* document =
      m_bCheckDocumentGone ? nullptr : host.documents().find(m_filePaths[m_nCheckFile]);
  // The path alone is not enough: a drawing closed and opened again is a different document, and
  // the frames begun belong to the old one.
  if (document == nullptr || document != m_pCheckDocument) {
    // Closed meanwhile: what was read of it is listed.
    AddFrameRows(m_gridFrames.row(n), m_nFirstFrame);
    LeaveDrawing();
    return;
  }
  // Between the steps another drawing may have become the active one.
  if (host.documents().active() != document)
    host.documents().activate(document);
  document->lock_for_write();
  const bool more = m_collector->CollectMoreFrames(until);
  if (!more) {
    AddFrameRows(m_gridFrames.row(n), m_nFirstFrame);
    host.print("\n==获取图层信息...\n");
    // Without standard layers there is nothing to compare with, and the layer page keeps its bare
    // drawing rows.
    if (!m_layers.empty())
      CheckLayers(document->database(), m_gridLayers.row(n));
    host.print("\n==获取字体信息...\n");
    CheckFonts(document->database(), m_gridFonts.row(n));
  }
  // Unlocked before LeaveDrawing, which may close the document.
  document->unlock();
  if (!more)
    LeaveDrawing();
}

// Ends the work on the current file, whether it was read or lost. A drawing stays open if it was
// open before the check or is the only one in the list.
void CDlgDwgCheck::LeaveDrawing() {
  const std::string& path = m_filePaths[m_nCheckFile];
  if (m_filePaths.size() > 1 && !m_bCheckFileWasOpen)
    (void)CloseOpenDwg(m_module, path);  // one that stays open is in sight, unsaved
  m_pCheckDocument = nullptr;
  ++m_nCheckFile;
}

// Shows the totals, then carries out the one action put off during the check.
void CDlgDwgCheck::FinishCheck() {
  UpdateSummary();
  // Both members are cleared before the action runs, since it may close the window or show a
  // message.
  const int pending = std::exchange(m_nPendingButton, 0);
  const ui::GridRow* frame = std::exchange(m_pPendingFrame, nullptr);
  if (pending == IDC_DWG_CHECK_APPLY)
    OnApply();
  else if (pending == ui::IDCANCEL)
    on_cancel();
  else if (pending == kPendingShowFrame)
    ShowFrame(frame);
}

// Adds the frames from `firstFrame` to the end of the collector's list as sub rows of their
// drawing and counts them.
void CDlgDwgCheck::AddFrameRows(ui::GridRow* drawingRow, size_t firstFrame) {
  if (drawingRow == nullptr)
    return;
  std::vector<CheckedFrame>& frames = m_collector->frames();
  for (size_t i = firstFrame; i < frames.size(); ++i) {
    CheckedFrame& frame = frames[i];
    auto row = m_gridFrames.create_row(m_gridFrames.column_count());
    row->item(0)->set_text(frame.node->m_strDrawName);
    row->item(0)->set_image(kFrameRowImage);
    row->item(1)->set_text(frame.node->m_strPageSize);
    row->item(2)->set_text(frame.node->m_strLayout);
    // The position is the grid column itself, as assigned by ReadCheckColumns.
    for (const auto& [position, value] : frame.cells) {
      row->item(position)->set_text(value);
      if (frame.redCells.count(position) != 0)
        row->item(position)->set_colours(kRed, ui::kDefaultColour);
    }
    row->item(m_nExtentsColumn)->set_text(frame.node->m_strExtents);
    row->item(m_nNodeTypeColumn)->set_text("1");
    // Comes after the single cells, so that a frame marked as a whole turns red in every column,
    // the hidden ones included.
    if (frame.allRed) {
      for (int c = 0; c < row->item_count(); ++c)
        row->item(c)->set_colours(kRed, ui::kDefaultColour);
    }
    // The row only borrows the node. The frame holds it by pointer, so the address survives growth
    // of the frame list; CloseCheck clears it before the collector goes.
    row->set_data(reinterpret_cast<std::uintptr_t>(frame.node.get()));
    drawingRow->add_sub_row(std::move(row));
    ++m_counts.frames;
  }
  drawingRow->expand(true);
  m_gridFrames.invalidate();
}

void CDlgDwgCheck::CheckLayers(const cad::Database& db, ui::GridRow* drawingRow) {
  if (drawingRow == nullptr)
    return;
  // The leading :: picks the free function that compares the database with the standard; this
  // method only turns its findings into rows.
  for (const LayerFinding& layer : ::CheckLayers(db, m_layers)) {
    auto row = m_gridLayers.create_row(m_gridLayers.column_count());
    const std::string texts[] = {layer.name, layer.colour, layer.linetype, layer.standardColour,
                                 layer.standardLinetype};
    for (int c = 0; c < 5; ++c)
      row->item(c)->set_text(texts[c]);
    row->item(1)->set_colours(AciColour(layer.colour), ui::kDefaultColour);
    // A finding without a standard colour keeps the default look in that cell.
    if (!layer.standardColour.empty())
      row->item(3)->set_colours(AciColour(layer.standardColour), ui::kDefaultColour);
    // Case does not count: "CONTINUOUS" and "Continuous" are the same linetype.
    if (!EqualNoCase(layer.linetype, layer.standardLinetype))
      row->item(2)->set_colours(ui::kDefaultColour, kRed);
    drawingRow->add_sub_row(std::move(row));
    ++m_counts.layers;
  }
  m_gridLayers.invalidate();
}

void CDlgDwgCheck::CheckFonts(const cad::Database& db, ui::GridRow* drawingRow) {
  if (drawingRow == nullptr)
    return;
  for (const FontFinding& font : CollectMissingFontStyles(m_module.host, db)) {
    auto row = m_gridFonts.create_row(m_gridFonts.column_count());
    // In grid column order; the last entry fills the hidden NodeType column and sets a style apart
    // from the drawing rows, which hold "0".
    const std::string texts[] = {font.style, font.font, font.bigFontAnswer, font.bigFont, "1"};
    for (int c = 0; c < 5; ++c)
      row->item(c)->set_text(texts[c]);
    row->item(1)->set_colours(ui::kDefaultColour, kRed);
    row->item(3)->set_colours(ui::kDefaultColour, kRed);
    drawingRow->add_sub_row(std::move(row));
    ++m_counts.fonts;
  }
  drawingRow->expand(true);
}

void CDlgDwgCheck::UpdateSummary() {
  set_item_text(IDC_DWG_CHECK_SUMMARY,
                MakeCheckSummary(m_module.plotCheck.CheckResultFormat, m_counts));
}

// Gathers the nodes drawing by drawing, the grouping the free function needs for its numbering,
// and gives each the frame count of its drawing.
platform::Result<int> CDlgDwgCheck::WriteCheckResults() {
  // The results are written without a drawing too: a failure is only told.
  (void)EnsureDocumentOrSay(m_module.host);
  std::vector<CPlotNode*> rows;
  for (int d = 0; d < m_gridFrames.row_count(); ++d) {
    const ui::GridRow* drawing = m_gridFrames.row(d);
    for (const std::unique_ptr<ui::GridRow>& row : drawing->sub_rows()) {
      auto* node = reinterpret_cast<CPlotNode*>(row->data());
      // Only rows marked "1" with a node are frames.
      if (node == nullptr || row->item(m_nNodeTypeColumn)->text() != "1")
        continue;
      node->m_nFrameCount = static_cast<int>(drawing->sub_rows().size());
      rows.push_back(node);
    }
  }
  return ::WriteCheckResults(GetAppDataFolder() / kTmpResultDataIni, rows, m_columns.signCodes);
}

// Writes the results, asks about severe errors, then passes on to the plot command. Each early
// return leaves the check window open.
void CDlgDwgCheck::OnApply() {
  const platform::Result<int> written = WriteCheckResults();
  if (!written.ok()) {
    // The plot manager would take the old results, or none, for these.
    ShowAppMsgBox("检查结果无法写入文件：" + written.error().message, ui::MB_OK | ui::MB_ICONERROR);
    return;
  }
  // The value is the frame count of the last drawing written, so 0 means that no drawing was
  // written at all.
  if (written.value() == 0) {
    ShowAppMsgBox("没有满足条件的图纸或文件中的图纸包含错误！", ui::MB_OK);
    return;
  }
  if (m_counts.errors > 0) {
    const std::string question = platform::text::format(
        "在当前图纸中共有[%d]处严重错误，是否要跳过错误继续操作？", m_counts.errors);
    if (ShowAppMsgBox(question, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION) != ui::IDYES)
      return;
  }
  cad::Host& host = m_module.host;
  FocusDrawingView(host);
  // The plot command is sent to the host as text instead of being called. It finds its frames in
  // the file written above, and this window closes right after.
  host.send_string_to_execute(nullptr, "AcorelVantorPlot\n", true, false, true);
  CloseCheck();
}

// True marks the click as handled. During the check it is only noted.
bool CDlgDwgCheck::on_command(int id, int notice) {
  if (id == IDC_DWG_CHECK_APPLY && notice == ui::BN_CLICKED) {
    if (m_bChecking)
      m_nPendingButton = IDC_DWG_CHECK_APPLY;
    else
      OnApply();
    return true;
  }
  return false;
}

// During the check the row is kept for FinishCheck. There is one pending slot, so the latest click
// replaces an earlier one, whichever button it was.
void CDlgDwgCheck::OnFrameDoubleClick(const ui::GridRow* row) {
  if (!m_bChecking) {
    ShowFrame(row);
    return;
  }
  m_nPendingButton = kPendingShowFrame;
  m_pPendingFrame = row;
}

// Deletes the list of drawings as well. OnApply leaves it in place, because the plot command stops
// when that list counts no files.
void CDlgDwgCheck::on_cancel() {
  if (m_bChecking) {
    m_nPendingButton = ui::IDCANCEL;
    return;
  }
  std::error_code error;
  std::filesystem::remove(GetAppDataFolder() / kTmpCmdDataIni, error);
  CloseCheck();
}

// Takes the window down in a fixed order: row pointers first, then the collector that owns the
// nodes, then the slot, then the window itself.
void CDlgDwgCheck::CloseCheck() {
  for (int d = 0; d < m_gridFrames.row_count(); ++d) {
    for (const std::unique_ptr<ui::GridRow>& row : m_gridFrames.row(d)->sub_rows())
      row->set_data(0);
  }
  m_collector.reset();
  // Moved, not reset: this method still runs in the object. The empty slot lets the next command
  // make a new window.
  if (m_module.dwgCheckWindow.get() == this)
    RetiredCheckWindow() = std::move(m_module.dwgCheckWindow);
  (void)destroy();  // the window goes whether or not it answers
}

// Goes to the frame's drawing and layout, zooms to its extents and hides the dialog until the user
// ends the look. Rows without a node, extents or a parent are ignored.
void CDlgDwgCheck::ShowFrame(const ui::GridRow* row) {
  const auto* node = row != nullptr ? reinterpret_cast<const CPlotNode*>(row->data()) : nullptr;
  if (node == nullptr || node->m_strExtents.empty() || row->parent() == nullptr)
    return;
  int drawing = -1;
  // The parent row's index is also the index of the drawing's path.
  for (int d = 0; d < m_gridFrames.row_count(); ++d) {
    if (m_gridFrames.row(d) == row->parent())
      drawing = d;
  }
  if (drawing < 0 || drawing >= static_cast<int>(m_filePaths.size()))
    return;
  cad::Host& host = m_module.host;
  const std::string& path = m_filePaths[drawing];
  if (ActivateOrOpenDwg(m_module, path, 1) != 0) {
    if (cad::Document* document = host.documents().find(path)) {
      host.documents().activate(document);
      document->lock_for_write();
      (void)host.layouts().set_current_layout(*document, node->m_strLayout);  // read from it
      host.send_string_to_execute(document, "UCS W\n", false, true, false);
      document->unlock();
    }
  }
  // The extents are four numbers joined by commas: "0,0,420,297" zooms to the window from 0,0 to
  // 420,297. With fewer the dialog simply stays in view.
  const std::vector<std::string> fields = SplitString(node->m_strExtents, ",");
  if (fields.size() < 4)
    return;
  ZoomToWindow(host, LeadingNumber(fields[0]), LeadingNumber(fields[1]), LeadingNumber(fields[2]),
               LeadingNumber(fields[3]));
  // Hidden so that it does not cover the drawing; get_point then holds this method until the user
  // answers, and the dialog comes back.
  show(false);
  cad::Point3d picked;
  // Any answer, a point or Esc, only ends the look at the frame.
  (void)host.editor().get_point(nullptr, "\n按ESC或者点鼠标结束浏览", &picked);
  show(true);
}

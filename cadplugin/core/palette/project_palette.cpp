/*
 * Hosts the client's page in a palette window and carries out the work records that the client
 * sends there with WM_COPYDATA. A valid record is kept as the module's last command and then, by
 * its code, answered at once, handed to the host as a typed command, or queued. Queued records
 * wait for a timer, which posts a command message that empties the queue in order, so the client's
 * call returns before they run. Another timer fires once after creation, takes over the drawing
 * named in the hand-off file and opens the page.
 */
#include "cadplugin/core/palette/project_palette.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "cadplugin/core/base/command_text.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/command_table/acorel_commands.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/palette/bind_handoff.h"
#include "cadplugin/core/palette/palette_handlers.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "common/handoff/work_operate_data.h"
#include "platform/profile/profile.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr size_t kMsgDataChars = 2048;
constexpr const char* kControlNotRegistered = "图库控件没有注册成功，请手动重新注册！";

// The palette set's sizes and styles.
constexpr int kPaletteSetWidthPx = 960;
// Both limits hold for the width and the height alike.
constexpr int kPaletteSetMinPx = 100;
constexpr int kPaletteSetMaxPx = 400;
constexpr unsigned kPaletteSetStyle = 30;  // auto roll-up, properties menu, close, editable name

// A decimal id as the profile text gives it (a long of 32 bits).
std::int32_t IdOf(const std::string& text) {
  const long value = LeadingInteger(text);
  // Where long has 64 bits, a text such as "3000000000" would be cut to another id by the cast. It
  // gives -1 instead, the value a missing id gets.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return -1;
  return static_cast<std::int32_t>(value);
}

}  // namespace

CProjectPalette::CProjectPalette(CAcorelModule& module) : m_module(module), m_workOperate(module) {}

// False only when the palette window could not be made. A web control that fails to start is told
// to the user, and the palette stays.
bool CProjectPalette::Create(cad::PaletteSet& set) {
  // The window calls back into this object, so the object must live as long as the window can
  // receive messages.
  platform::Result<win::Hwnd> made = set.add_palette(
      kPaletteName, [this](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
        return WindowProc(message, wparam, lparam);
      });
  if (!made.ok())
    return false;
  // Set before the control is created, which needs it as the parent and for the first-page timer.
  m_hWnd = made.value();
  CreateWebControl();
  return true;
}

win::LResult CProjectPalette::WindowProc(win::Uint message, win::WParam wparam,
                                         win::LParam lparam) {
  switch (message) {
    case win::WM_COPYDATA:
      // The result goes back to the client as the result of its SendMessage, for instance the
      // number of unbound references.
      return OnCopyData(reinterpret_cast<const win::CopyDataStruct*>(lparam));
    case win::WM_TIMER:
      OnTimer(static_cast<win::Uint>(wparam));
      return 0;
    case win::WM_COMMAND:
      // The command id is in the low word; the high word is masked off.
      if ((wparam & 0xFFFF) == kDeferredCommandId)
        OnDeferredCommand();
      return 0;
    case win::WM_SIZE:
      // A size message can come while there is no control, before its creation or after a failed
      // one.
      if (m_webCtrl.GetSafeHwnd() != win::kNoWindow)
        win::move_window(m_webCtrl.GetSafeHwnd(), ClientRect());
      return 0;
    case win::WM_CHAR:
    case platform::ui::WM_SYSCHAR:
      // Typed characters are the page's.
      if (m_webCtrl.GetSafeHwnd() != win::kNoWindow)
        return win::send_message(m_webCtrl.GetSafeHwnd(), message, wparam, lparam);
      return 0;
    case win::WM_DESTROY:
      m_module.openedFiles.ClearOpenedFiles();
      m_webCtrl.DestroyWindow();
      // The timers are stopped while the handle is still known. Emptying the queue and clearing
      // the handle then ends the loop in OnDeferredCommand, should the window go while a record is
      // running.
      win::kill_timer(m_hWnd, kDeferredCommandTimer);
      win::kill_timer(m_hWnd, kFirstPageTimer);
      m_pending.clear();
      m_hWnd = win::kNoWindow;
      return 0;
    default:
      return 0;
  }
}

// The window's rectangle is in screen coordinates, but a child is placed relative to its parent. A
// palette from (200, 100) to (600, 900) gives (0, 0, 400, 800).
win::Rect CProjectPalette::ClientRect() const {
  const win::Rect window = win::get_window_rect(m_hWnd);
  return {0, 0, window.width(), window.height()};
}

void CProjectPalette::CreateWebControl() {
  if (!m_webCtrl.CreateAt(m_hWnd, ClientRect(), kWebControlId))
    ShowAppMsgBox(kControlNotRegistered);
  // The first-page timer runs without the control too, so that the drawing the client
  // started the host with is taken over.
  win::set_timer(m_hWnd, kFirstPageTimer, kFirstPageDelayMs);
}

// Without a control there is no page to open, and that counts as success too.
bool CProjectPalette::OpenPlatformPage() {
  const win::Hwnd control = m_webCtrl.GetSafeHwnd();
  if (control == win::kNoWindow)
    return true;
  // What the page answers is the control's business.
  (void)m_webCtrl.OpenFile(m_module.client.DwgLib);
  win::move_window(control, ClientRect());
  win::show_window(control, win::SW_SHOW);
  return true;
}

void CProjectPalette::OnTimer(win::Uint id) {
  if (id == kDeferredCommandTimer) {
    // A window timer repeats until it is killed, so each of the two is stopped as soon as it
    // fires.
    win::kill_timer(m_hWnd, kDeferredCommandTimer);
    // To the palette itself, which is there while its timer runs.
    (void)win::post_message(m_hWnd, win::WM_COMMAND, kDeferredCommandId, 0);
  } else if (id == kFirstPageTimer) {
    win::kill_timer(m_hWnd, kFirstPageTimer);
    // Comes before the page opens, so the drawing is already registered by then.
    ReadDwgGetMsgIni();
    OpenPlatformPage();
  }
}

// The memory behind lpData belongs to the sender and is valid only during this call, so the texts
// are copied out before anything is queued. Data that cannot be read as a record is answered with
// 0 and leaves the last command alone.
win::LResult CProjectPalette::OnCopyData(const win::CopyDataStruct* data) {
  if (data == nullptr || data->lpData == nullptr)
    return 0;
  platform::Result<WorkOperateData> record = ReadWorkOperateData(data->lpData, data->cbData);
  if (!record.ok())
    return 0;
  const WorkOperateData& r = record.value();
  // The reader checked every terminator, so each text converts.
  std::string path = GetRecordText(r.szPath).value();
  std::string text = GetRecordText(r.szText).value();
  // The compare types both paths into the command line.
  if (r.nCmd == WORK_CMD_COMPARE_DWG) {
    // Both texts are checked before the last command is changed, so a refused compare leaves the
    // former record in place. On the command line a line break acts as Enter and would cut the
    // typed input short.
    for (const std::string* typed : {&path, &text}) {
      if (HasControlCharacter(*typed)) {
        m_module.host.print(ControlCharacterRefusal("比较", *typed));
        return kRefusedRecord;
      }
    }
  }
  // Filled before the switch, because Defer copies it and the binding takes its path from it. The
  // local texts are moved from here on and must not be read again.
  CLastCommand& last = m_module.lastCommand;
  last.nDirId = r.nDirId;
  last.nPrjId = r.nPrjId;
  last.nFileId = r.nFileId;
  last.nParam = r.nParam;
  last.path = std::move(path);
  last.text = std::move(text);
  last.arg = GetRecordText(r.szArg).value();

  switch (r.nCmd) {
    case WORK_CMD_OPEN_DWG:
    case WORK_CMD_COMPARE_DWG:
    case WORK_CMD_VIEW_DWG:
    case WORK_CMD_EDIT_TQ:
      // The 0 says only that the record was taken; the work has not started yet.
      Defer(r.nCmd);
      return 0;
    case WORK_CMD_DWG_CHECK:
      // Asked again in RunDeferred, since a record queued earlier may open the check in the
      // meantime.
      if (!IsDwgCheckOpen())
        Defer(r.nCmd);
      return 0;
    case WORK_CMD_BIND_XREF:
      return BindFromRecord(last.path);
    case WORK_CMD_REF_DWG:
      // The line break at the end enters the command, as the Enter key would.
      SendCadCommand(m_module.host, "CADRefDwgFile\n");
      return 0;
    case WORK_CMD_INSERT_BLOCK:
      SendCadCommand(m_module.host, "CADInsertDwgBlock\n");
      return 0;
    case WORK_CMD_BATCH_PLOT:
      if (!IsPlotManagerOpen())
        SendCadCommand(m_module.host, "AcorelVantorPlot\n");
      return 0;
    case WORK_CMD_INSERT_LIBBLOCK:
      SendCadCommand(m_module.host, "CADInsertDwgLibBlock\n");
      return 0;
    case WORK_CMD_QUERY:
    case WORK_CMD_GET_DIRID:
      return Answer(r.nCmd, r.nParam);
    default:
      // 40 and unknown codes: kept in the last record only.
      return 0;
  }
}

// Runs within the client's SendMessage, not from the queue, because the client needs the count as
// the answer. The list of downloaded copies is read before the binding starts. A list of unbound
// references that cannot be written is told on the command line, and the count is returned all the
// same; 0 also means that there was no document to work in.
win::LResult CProjectPalette::BindFromRecord(const std::string& path) {
  if (!EnsureDocumentOrSay(m_module.host))
    return 0;
  const std::vector<UnboundXref> unbound =
      m_workOperate.BindXrefsAndSave(path, ReadDownloadedCopies(path));
  if (platform::Result<void> told = WriteUnboundXrefs(unbound); !told.ok())
    m_module.host.print("\n==错误：写入文件失败：" + told.error().message + "\n");
  return static_cast<win::LResult>(unbound.size());
}

// The record is copied, since the next WM_COPYDATA overwrites the last command. Setting a running
// timer again restarts its delay, so two records that arrive close together are run in order by a
// single tick.
void CProjectPalette::Defer(std::int32_t code) {
  m_pending.push_back({code, m_module.lastCommand});
  win::set_timer(m_hWnd, kDeferredCommandTimer, kDeferredCommandDelayMs);
}

// A query gives 0 while the window it asks about is open, and 1 when it is closed or the parameter
// names neither of the two. The other code gives the directory id registered for the active
// drawing, or -1 when it is not registered.
win::LResult CProjectPalette::Answer(std::int32_t code, std::int32_t param) {
  if (code == WORK_CMD_QUERY) {
    if (param == WORK_CMD_DWG_CHECK)
      return IsDwgCheckOpen() ? 0 : 1;
    if (param == WORK_CMD_BATCH_PLOT)
      return IsPlotManagerOpen() ? 0 : 1;
    return 1;
  }
  const std::optional<COpenedFile> opened =
      m_module.openedFiles.FindOpenedFile(GetActiveDwgPath(m_module.host));
  return opened ? opened->m_nDirId : -1;
}

void CProjectPalette::OnDeferredCommand() {
  // A record run here may pump messages: the timer of a later record then finds the queue
  // running, and its record waits its turn below.
  if (m_bRunningDeferred)
    return;
  m_bRunningDeferred = true;
  // Both conditions are tested again after each record, because running one may add further
  // records or destroy the window.
  while (!m_pending.empty() && m_hWnd != win::kNoWindow) {
    // Taken out of the queue before it runs, so messages pumped meanwhile can add to the queue or
    // clear it without touching this record.
    const DeferredRecord next = std::move(m_pending.front());
    m_pending.pop_front();
    RunDeferred(next.code, next.record);
  }
  m_bRunningDeferred = false;
}

// Opening and comparing use the queued copy, as the module's last command may already hold a later
// record.
void CProjectPalette::RunDeferred(std::int32_t code, const CLastCommand& record) {
  switch (code) {
    case WORK_CMD_OPEN_DWG:
    case WORK_CMD_VIEW_DWG:
      m_workOperate.OpenDwgFile(record.path, record.nFileId, record.nPrjId, record.nDirId,
                                record.arg, record.text);
      return;
    case WORK_CMD_COMPARE_DWG:
      if (EnsureDocumentOrSay(m_module.host))
        m_workOperate.CompareDwg(record.path, record.text);
      return;
    case WORK_CMD_DWG_CHECK:
      // A check that an earlier record opened is not started again.
      if (IsDwgCheckOpen())
        return;
      // The command's handler itself, not through the command line.
      for (const CAcorelCommand& command : AcorelCommandTable()) {
        // Nothing starts when the table has no such name or its handler is null.
        if (std::string_view(command.name) == "CommandDwgCheck" && command.handler != nullptr)
          command.handler();
      }
      return;
    case WORK_CMD_EDIT_TQ:
      RunTitleBlockUpdate(m_module);
      return;
    default:
      return;
  }
}

// Without the file the last command keeps its values. With it, the three ids are replaced even
// when no path is given, but a drawing is registered only for a path that is not empty.
void CProjectPalette::ReadDwgGetMsgIni() {
  const std::filesystem::path file = GetAppDataFolder() / kTmpDwgGetMsgDataIni;
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return;
  namespace profile = platform::profile;
  const std::string path =
      profile::get_string(file, kCmdDataSection, "CurrDwgFile", "", kMsgDataChars);
  CLastCommand& last = m_module.lastCommand;
  last.nFileId =
      IdOf(profile::get_string(file, kCmdDataSection, "CurrFileId", "-1", kMsgDataChars));
  last.nPrjId = IdOf(profile::get_string(file, kCmdDataSection, "CurrPrjId", "-1", kMsgDataChars));
  last.nDirId = IdOf(profile::get_string(file, kCmdDataSection, "CurrDirId", "-1", kMsgDataChars));
  if (!path.empty())
    m_module.openedFiles.RegisterOpenedFile(path, last.nFileId, last.nPrjId, last.nDirId);
  // Removed so that the same drawing is not taken over again at the next start.
  std::filesystem::remove(file, error);
}

// Null means that the palette set could not be made. When only the palette's window fails, the
// object is still returned, but its set is neither docked nor shown. The caller owns the palette,
// while the module keeps a plain pointer to the set.
std::unique_ptr<CProjectPalette> CreatePaletteSet(CAcorelModule& module) {
  const win::Rect view = win::get_window_rect(module.host.main_window());
  cad::PaletteSetOptions options;
  options.title = kPaletteSetTitle;
  // Floats at the left edge of the main window over its full height: a left edge at 100 gives a
  // right edge at 1060.
  options.floating_rect = {view.left, view.top, view.left + kPaletteSetWidthPx, view.bottom};
  options.style = kPaletteSetStyle;
  options.dock_allowed = cad::kDockLeft;
  options.min_width = options.min_height = kPaletteSetMinPx;
  options.max_width = options.max_height = kPaletteSetMaxPx;
  cad::PaletteSet* set = module.host.palettes().create(options);
  if (set == nullptr)
    return nullptr;
  module.paletteSet = set;
  auto palette = std::make_unique<CProjectPalette>(module);
  if (!palette->Create(*set))
    return palette;
  set->dock(cad::kDockLeft);
  set->show(true);
  if (set->opacity() != 100)
    set->set_opacity(100);
  set->set_rolled_up(true);
  return palette;
}

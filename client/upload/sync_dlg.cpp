// CDlgSync: start-up, the timers, filling the queue, asking the server, the buttons and
// the messages. The run itself is in sync_dlg_run.cpp.
#include "client/upload/sync_dlg.h"

#include <filesystem>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/running_transfers.h"
#include "client/download/progress_dlg.h"
#include "client/download/progress_resources.h"
#include "client/handoff/document_types.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/path_parts.h"
#include "client/sysutil/system_utils.h"
#include "client/upload/sync_resources.h"
#include "client/upload/upload_text.h"
#include "client/webapi/json_http_client.h"
#include "client/webapi/server_urls.h"
#include "common/json/json_text.h"
#include "platform/objstore/http_io.h"
#include "platform/text/case.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace win = platform::win;
namespace objstore = platform::objstore;

namespace {

constexpr const char* kStatusQueryFailed = "获取状态错误";
constexpr const char* kStatusQueryTimedOut = "获取状态超时：服务器没有应答";
constexpr const char* kStatusQueryNoAnswer = "获取状态失败：无法连接服务器";
constexpr const char* kClearQuestion = "确定要清除同步队列吗，如果选择【是】将清除队列？";

// The ServerFileStatus values.
constexpr int kStatusNoUpload = 0;
constexpr int kStatusNewFile = 1;
constexpr int kStatusOverwrite = 2;
constexpr int kStatusNewVersion = 3;
// Handled exactly as kStatusOverwrite.
constexpr int kStatusOverwriteToo = 4;

}  // namespace

// A file that is missing or cannot be read counts as 0 bytes, the same as an empty one; the
// error_code overload keeps file_size from throwing.
std::int64_t LocalFileSize64(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

// The comma expression registers the resources before the base class is constructed with IDD_SYNC;
// the constructor body would run too late for that.
CDlgSync::CDlgSync(win::Hwnd owner) : Dialog((RegisterSyncResources(), IDD_SYNC), owner) {}

CDlgSync::~CDlgSync() = default;

void CDlgSync::Pump() {
  PumpMessages();
}

// Call it before Run, which reads the server's transfer type to decide whether object storage has
// to be started.
void CDlgSync::SetServer(const FileServerInfo& server, int projectId, int further) {
  m_nProjectId = projectId;
  m_nFurther = further;
  m_transport.SetTransportServer(server, TheApp().m_nUploadPartUnit);
}

// The lists run in parallel and localPaths sets the count. An entry with an empty local path reads
// nothing from the others, but they must still keep its place: with three paths of which the
// second is empty, index 2 is read from each. A list too short for that throws from at().
int CDlgSync::Run(const std::vector<std::string>& localPaths,
                  const std::vector<std::string>& remotePaths,
                  const std::vector<std::uint32_t>& dirIds,
                  const std::vector<std::uint32_t>& versions,
                  const std::vector<std::uint32_t>& registerFlags,
                  const std::vector<std::string>& xrefTexts, int fileAttrId) {
  std::vector<SyncQueueItem> items;
  items.reserve(localPaths.size());
  for (std::size_t i = 0; i < localPaths.size(); ++i) {
    if (localPaths[i].empty()) {
      items.push_back({});  // left out of the queue: nothing else of it is read
      continue;
    }
    items.push_back({localPaths[i], remotePaths.at(i), dirIds.at(i), versions.at(i),
                     registerFlags.at(i), xrefTexts.at(i)});
  }
  return Run(std::move(items), fileAttrId);
}

// Returns 1 when the dialog ended with OK and 2 otherwise, also when the network could not be
// started and no dialog was shown. The transfer type is read once, so that initialize and
// deinitialize stay paired around the modal loop.
int CDlgSync::Run(std::vector<SyncQueueItem> items, int fileAttrId) {
  m_items = std::move(items);
  m_nFileAttrId = fileAttrId;
  m_bAllDone = false;
  const bool objectStorage = m_transport.Server().nTransferType == kTransferObjectStorage;
  if (objectStorage) {
    if (!objstore::http_io_initialize(TheApp().m_strAppName).ok()) {
      ui::app_message_box(kNetworkStartFailed);
      return 2;
    }
    objstore::log_set_level(objstore::LogLevel::kOff);
  }
  const int result = do_modal() == ui::IDOK ? 1 : 2;
  if (objectStorage)
    objstore::http_io_deinitialize();
  return result;
}

bool CDlgSync::on_init_dialog() {
  const bool focus = ui::Dialog::on_init_dialog();
  const win::Rect place = map_dialog_rect(kSyncGridPlace);
  if (m_grid
          .create_control("GridCtrl", "", win::WS_CHILD | win::WS_VISIBLE, place, hwnd(),
                          IDC_SYNC_GRID)
          .ok())
    m_grid.SetUpColumns();
  set_item_text(ui::IDOK, kStartText);
  if (ui::Control* start = item(ui::IDOK))
    start->enable(false);
  EnableQueueButtons(false);
  // This and the entry in RunningTransfers are undone in OnDestroy with the same window handle.
  TheApp().m_MonitoredFiles.SetSyncDialog(hwnd());
  win::set_timer(hwnd(), kFillQueueTimer, kSyncStepDelayMs);
  RunningTransfers().Add(hwnd());
  return focus;
}

// Drives the start-up as a chain of single shots: filling the queue sets the query timer, and the
// query sets the run timer unless a row needs the user's choice.
void CDlgSync::on_timer(win::Uint id) {
  if (id != kFillQueueTimer && id != kQueryStatusTimer && id != kRunSyncTimer) {
    ui::Dialog::on_timer(id);
    return;
  }
  // Killed before the step runs: the status query pumps messages, and a timer still alive could
  // enter the same step a second time.
  win::kill_timer(hwnd(), id);
  if (id == kFillQueueTimer) {
    FillQueue();
  } else if (id == kQueryStatusTimer) {
    QueryFileStatus();
  } else {
    RunSync();
    EndIfStopped();
  }
}

// Makes one grid row for each item with a local path. Placeholders are skipped, so a row's index
// can be lower than its item's index in m_items.
void CDlgSync::FillQueue() {
  for (const SyncQueueItem& queued : m_items) {
    const std::string& local = queued.strLocal;
    if (local.empty())
      continue;
    auto item = std::make_unique<UploadItem>();
    item->m_strName = GetFileNameOfPath(local);
    item->m_strFolder = GetFolderOfPath(local);
    item->m_strExt = GetFileExtension(local);
    item->m_strEditTime = GetFileModifyTime(local);
    item->m_nSize = LocalFileSize64(local);
    item->m_strLocalPath = local;
    item->m_nDirId = static_cast<int>(queued.nDirId);
    item->m_strRemotePath = queued.strRemote;
    item->m_nFileVer = static_cast<int>(queued.nVersion);
    item->m_strXrefInfo = queued.strXref;
    item->m_bRegisterOnServer = static_cast<int>(queued.nRegister);
    // The grid row takes over the item; the pointer here is empty afterwards.
    m_grid.AddUploadRow(std::move(item));
  }
  if (!m_items.empty())
    win::set_timer(hwnd(), kQueryStatusTimer, kSyncStepDelayMs);
}

// A snapshot of pointers that stay valid only while the grid keeps its rows; RemoveAllItems ends
// them. The cast needs each row in the grid to be a CUpLoadGridRow.
std::vector<CUpLoadGridRow*> CDlgSync::Rows() const {
  std::vector<CUpLoadGridRow*> rows;
  for (int i = 0; i < m_grid.row_count(); ++i)
    rows.push_back(static_cast<CUpLoadGridRow*>(m_grid.row(i)));
  return rows;
}

// Asks the server about the rows one after the other, pumping messages in between so that the
// dialog can be closed or stopped meanwhile. Each answer goes to its row through ShowFileStatus,
// and waiting gathers whether any row leaves the choice to the user.
void CDlgSync::QueryFileStatus() {
  const std::string url = BuildEngineUrl("GetFileStatus", m_transport.Server().strEngineService);
  if (url.empty())
    return;
  CAtelionApp& app = TheApp();
  bool waiting = false;
  for (CUpLoadGridRow* row : Rows()) {
    UploadItem* item = row->Item();
    if (!item || item->m_strName.empty() || !row->OperationItem())
      continue;
    // An item that is not to be registered is shown as a new file without asking the server.
    if (item->m_bRegisterOnServer == 0) {
      ShowServerStatus(*row, kStatusNewFile, "", waiting);
      continue;
    }
    const SessionValues session = app.Session();
    CJsonHttpClient http;
    http.AddParam("SessionKey", session.m_strSessionKey);
    http.AddParam("CurUserId", session.m_strUserId);
    http.AddParam("FileName", EncodeUrlText(item->m_strName));
    http.AddParam("DirId", std::to_string(item->m_nDirId));
    http.AddParam("OwnerUserId", session.m_strUserId);
    // The reference text is asked for only when the item came without one.
    http.AddParam("GetFileXref", item->m_strXrefInfo.empty() ? "1" : "0");
    // Attached before the request starts, so that OnClose and OnStopTransfer can break off a Get
    // that is still waiting.
    m_webCall.Attach(http);
    const std::string reply = http.Get(url);
    PumpMessages();
    // Returns instead of leaving the loop: once the dialog has ended, OnDestroy may have removed
    // the rows, and the code after the loop would still touch the grid, the buttons and the timer.
    if (ended() || m_webCall.Stopped())
      return;  // closed while it asked
    if (!ShowFileStatus(*row, reply, http.LastFailure(), waiting))
      break;
  }
  m_grid.invalidate();
  // One row that needs a choice holds back the whole queue until the user presses Start. With
  // statuses 1, 2 and 3 the second row sets waiting and the third leaves it set; with 1 and 3
  // alone the run starts by itself.
  if (waiting) {
    set_item_text(ui::IDOK, kStartText);
    if (ui::Control* start = item(ui::IDOK))
      start->enable(true);
    EnableQueueButtons(true);
  } else {
    win::set_timer(hwnd(), kRunSyncTimer, kSyncStepDelayMs);
  }
}

// Returns false when the reply is empty or is not JSON; the row then shows the reason in red, and
// its item and waiting stay unchanged. Otherwise the item takes over the version and any reference
// text before the status is shown.
bool CDlgSync::ShowFileStatus(CUpLoadGridRow& row, const std::string& reply,
                              EWebCallFailure failure, bool& waiting) {
  if (reply.empty()) {
    // An empty answer shows as it came; a request that brought none says why.
    row.SetStatus(failure == EWebCallFailure::kTimedOut   ? kStatusQueryTimedOut
                  : failure == EWebCallFailure::kNoAnswer ? kStatusQueryNoAnswer
                                                          : "",
                  kTextRed);
    return false;
  }
  Json::Value status;
  if (!ParseJsonText(reply, status)) {
    row.SetStatus(kStatusQueryFailed, kTextRed);
    return false;
  }
  UploadItem& item = *row.Item();
  const int version = GetJsonInt(status, "FileVer");
  // A version of 0 is stored as 1; any other value is kept.
  item.m_nFileVer = version == 0 ? 1 : version;
  const std::string xref = GetJsonString(status, "DwgXrefInfo");
  if (!xref.empty()) {
    item.m_strXrefInfo = xref;
    row.item(kColumnXref)->set_text(XrefCellText(xref));
  }
  ShowServerStatus(row, GetJsonInt(status, "FileStatus"), GetJsonString(status, "ErrorMsg"),
                   waiting);
  return true;
}

// Turns a status into the row's operation text. Needs a row with an operation cell, which
// QueryFileStatus checks first. waiting is only ever set to true here, so it adds up over the
// rows.
void CDlgSync::ShowServerStatus(CUpLoadGridRow& row, int status, const std::string& errorMsg,
                                bool& waiting) {
  ui::GridItem* operation = row.OperationItem();
  // Locked first and opened again only for the two overwrite values; SetAllOperations later uses
  // this flag to tell which rows the user may change.
  operation->set_allow_edit(false);
  switch (status) {
    case kStatusNoUpload:
      operation->set_text("无法上传");
      row.SetStatus(errorMsg, kTextRed);
      break;
    case kStatusNewFile:
      operation->set_text(kOperationNewFile);
      break;
    case kStatusOverwrite:
    case kStatusOverwriteToo:
      operation->set_text(kOperationOverwrite);
      operation->set_allow_edit(true);
      operation->set_colours(ui::kDefaultColour, kTextBlue);
      waiting = true;
      break;
    case kStatusNewVersion:
      operation->set_text(kOperationNewVersion);
      row.item(kColumnStatus)->set_colours(ui::kDefaultColour, kTextBlack);
      break;
    default:
      operation->set_text("无修改权");
      break;
  }
}

void CDlgSync::EnableQueueButtons(bool enable) {
  for (int id : {IDC_SYNC_CLEAR, IDC_SYNC_ALL_OVERWRITE, IDC_SYNC_ALL_NEW_VERSION})
    if (ui::Control* button = item(id))
      button->enable(enable);
}

void CDlgSync::SetBarPos(int pos) {
  if (auto* bar = item_as<ui::ProgressBar>(IDC_SYNC_PROGRESS))
    bar->set_pos(pos);
}

// OK does not simply end the dialog: its button starts the run and, while one is going, cancels
// it.
void CDlgSync::on_ok() {
  OnStartOrCancel();
}

void CDlgSync::on_cancel() {
  OnClose();
}

bool CDlgSync::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return ui::Dialog::on_command(id, notice);
  switch (id) {
    case IDC_SYNC_CLEAR:
      OnClearQueue();
      return true;
    case IDC_SYNC_DELETE:
      return true;
    case IDC_SYNC_ALL_OVERWRITE:
      OnAllOverwrite();
      return true;
    case IDC_SYNC_ALL_NEW_VERSION:
      OnAllNewVersion();
      return true;
    default:
      return ui::Dialog::on_command(id, notice);
  }
}

// During a run this only raises the cancel flag and stops the web call, then returns; the run has
// to wind itself up. m_bEndWhenStopped is left alone, so EndIfStopped does not close the dialog
// for a mere cancel.
void CDlgSync::OnStartOrCancel() {
  if (m_bRunning) {
    m_transport.m_bCancel = true;
    m_webCall.Stop();  // a registration still waiting for the platform
  } else {
    RunSync();
    EndIfStopped();
  }
}

// Ends the dialog at once when nothing runs. During a run it only asks for the end, because
// RunSync is still at work further up the stack; its callers close the dialog through EndIfStopped
// once it has returned.
void CDlgSync::OnStopTransfer() {
  m_webCall.Stop();
  if (m_bRunning) {
    m_transport.m_bCancel = true;
    m_bEndWhenStopped = true;
    // Unlike the user's cancel, the file being sent does not run to its end: the client
    // would end before it. The engine deletes what reached the server, and the remote
    // name keeps what it had.
    m_transport.AbortFtpTransfer();
  } else if (!ended()) {
    end_dialog(m_bAllDone ? ui::IDOK : ui::IDCANCEL);
  }
}

// Call it after each RunSync. The ended() test keeps a dialog that is already closed from being
// ended twice, and the result is OK only when m_bAllDone is set.
void CDlgSync::EndIfStopped() {
  if (m_bEndWhenStopped && !ended())
    end_dialog(m_bAllDone ? ui::IDOK : ui::IDCANCEL);
}

// Closing is ignored while a run is going; it has to be cancelled first.
void CDlgSync::OnClose() {
  if (m_bRunning)
    return;
  m_webCall.Stop();  // a status query still waiting for the platform
  end_dialog(m_bAllDone ? ui::IDOK : ui::IDCANCEL);
}

void CDlgSync::OnClearQueue() {
  if (m_bRunning || m_grid.row_count() == 0)
    return;
  if (ui::app_message_box(kClearQuestion, ui::MB_YESNO | ui::MB_ICONQUESTION, hwnd()) != ui::IDYES)
    return;
  CAtelionApp& app = TheApp();
  bool held = false;
  {
    // The inner block releases the list before ClearMonitoredFiles and the message below, so
    // neither runs while this function holds the lock.
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    held = !monitored->empty();
  }
  if (held) {
    app.m_MonitoredFiles.ClearMonitoredFiles();
    // Fails only once the main window is gone, and with it the pane it would refresh.
    (void)win::post_message(app.m_hMainWnd, kMonitorFileChangedMessage, 0, 0);
  }
  m_grid.RemoveAllItems();
}

// Changes only rows whose operation cell is editable, which ShowServerStatus grants for the
// overwrite statuses. New files and refused rows keep their text, and nothing changes during a
// run.
void CDlgSync::SetAllOperations(const char* operation, bool overwrite) {
  if (m_bRunning || m_grid.row_count() == 0)
    return;
  for (CUpLoadGridRow* row : Rows()) {
    UploadItem* item = row->Item();
    ui::GridItem* cell = row->OperationItem();
    if (!item || item->m_strName.empty() || !cell || !cell->allow_edit())
      continue;
    cell->set_text(operation);
    if (overwrite)
      cell->set_colours(ui::kDefaultColour, kTextBlue);
    else
      row->item(kColumnStatus)->set_colours(ui::kDefaultColour, kTextBlack);
  }
  m_grid.invalidate();
}

void CDlgSync::OnAllOverwrite() {
  SetAllOperations(kOperationOverwrite, true);
}

void CDlgSync::OnAllNewVersion() {
  SetAllOperations(kOperationNewVersion, false);
}

// Cancels the run only when the changed file is the one being uploaded; a change to another queued
// file is ignored. Case does not count, so plan.dwg and PLAN.DWG are the same file here.
void CDlgSync::OnSyncFileChanged() {
  if (!m_bRunning)
    return;
  if (platform::text::equals_ignore_case(TheApp().m_MonitoredFiles.GetChangedFile(),
                                         m_strUploadingPath))
    m_transport.m_bCancel = true;
}

// Undoes the registrations made in on_init_dialog. The grid may never have been created, so its
// window is checked before the rows are removed.
void CDlgSync::OnDestroy() {
  if (m_grid.hwnd() != win::kNoWindow)
    m_grid.RemoveAllItems();
  TheApp().m_MonitoredFiles.EndSyncDialog(hwnd());
  RunningTransfers().Remove(hwnd());
}

win::LResult CDlgSync::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  if (message == kSyncFileChangedMessage) {
    OnSyncFileChanged();
    return 0;
  }
  if (message == kStopTransferMessage) {
    OnStopTransfer();
    return 0;
  }
  // The clean-up comes before the base class handles the message, while hwnd() still names this
  // dialog. Unlike the two private messages above, this one is passed on.
  if (message == win::WM_DESTROY)
    OnDestroy();
  return ui::Dialog::window_proc(message, wparam, lparam);
}

// CDlgSync's run: the check pass, the upload pass with versioned remote names and the
// registration of each file, and the drawing records after a complete run.
#include <string>

#include "client/app/atelion_app.h"
#include "client/download/progress_dlg.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/system_utils.h"
#include "client/upload/sync_dlg.h"
#include "client/upload/upload_text.h"
#include "client/webapi/json_http_client.h"
#include "client/webapi/server_urls.h"
#include "common/encoding/text_encoding.h"
#include "platform/fs/file_info.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kFileOpenFormat = "[%s]文件可能被打开，请在同步之前关闭打开的文件！";
constexpr const char* kConnectingService = "连接服务...";
constexpr const char* kSubmitting = "提交数据";
constexpr const char* kSyncDone = "同步完成";
constexpr const char* kAddressError = "地址错误";
// A drawing record refused whose drawing has no row: the refusal.
constexpr const char* kDwgInfoRefusedFormat = "图纸信息提交失败：%s";
constexpr const char* kChangedWhileSentFormat =
    "[%s]文件在上传期间被修改，本次上传未提交到服务器，请在文件保存后重新同步！";

// Types whose shell thumbnail goes with the registration.
bool HasShellThumbnail(const std::string& ext) {
  for (const char* type : {"PDF", "JPG", "PNG", "BMP", "TIFF", "DWF", "DWFX", "GIF"})
    if (ext == type)
      return true;
  return false;
}

}  // namespace

void CDlgSync::RunSync() {
  const int records = m_pDwgInfoList ? static_cast<int>(m_pDwgInfoList->size()) : 0;
  if (auto* bar = item_as<ui::ProgressBar>(IDC_SYNC_PROGRESS))
    bar->set_range32(0, 100 + records);
  SetBarPos(0);
  m_bAllDone = false;
  m_bRunning = true;
  m_transport.m_bCancel = false;
  m_webCall.Reset();
  const std::vector<CUpLoadGridRow*> rows = Rows();

  // The check pass: every file measured again; one that cannot be read stops the run.
  for (CUpLoadGridRow* row : rows) {
    UploadItem* item = row->Item();
    if (!item || item->m_strName.empty())
      continue;
    row->SetProgress(0);
    item->m_nSize = LocalFileSize64(item->m_strLocalPath);
    row->item(kColumnSize)->set_text(FormatFileSizeText(static_cast<std::uint64_t>(item->m_nSize)));
    row->item(kColumnSize)->set_allow_edit(false);
    item->m_strEditTime = GetFileModifyTime(item->m_strLocalPath);
    PumpMessages();
    if (m_transport.m_bCancel) {
      row->SetStatus(kSyncCancelledText, kTextRed);
      break;
    }
    const std::string operation = row->OperationItem() ? row->OperationItem()->text() : "";
    if (UploadOperationFromText(operation) > kUploadNone && item->m_nSize == 0) {
      ui::app_message_box(platform::text::format(kFileOpenFormat, item->m_strName.c_str()),
                          ui::MB_OK, hwnd());
      m_bRunning = false;
      m_transport.m_bCancel = false;
      if (ui::Control* start = item_as<ui::Control>(ui::IDOK))
        start->enable(true);
      EnableQueueButtons(true);
      return;
    }
  }

  set_item_text(ui::IDOK, kCancelText);
  if (ui::Control* start = item_as<ui::Control>(ui::IDOK))
    start->enable(true);
  EnableQueueButtons(false);

  // The upload pass.
  int handled = 0;
  int synchronised = 0;
  const int total = static_cast<int>(rows.size());
  for (CUpLoadGridRow* row : rows) {
    ++handled;
    UploadItem* item = row->Item();
    if (!item || !row->ProgressItem() || !row->OperationItem() || item->m_strName.empty())
      continue;
    item->m_nOperation = UploadOperationFromText(row->OperationItem()->text());
    if (item->m_nOperation == kUploadNone)
      continue;
    row->SetStatus(kConnectingService, ui::kDefaultColour);
    PumpMessages();
    if (m_transport.m_bCancel) {
      row->SetStatus(kSyncCancelledText, kTextRed);
      break;
    }
    if (item->m_bRegisterOnServer) {
      // One object per version: the remote name carries the version it registers.
      const int version = item->m_nFileVer + (item->m_nOperation == kUploadNewVersion ? 1 : 0);
      const std::size_t slash = item->m_strRemotePath.rfind('/');
      const std::string folder =
          slash == std::string::npos ? std::string() : item->m_strRemotePath.substr(0, slash + 1);
      item->m_strRemotePath = folder + GetVersionedFileName(item->m_strName, version);
    }
    m_grid.ensure_visible(row);
    m_strUploadingPath = item->m_strLocalPath;
    std::string error;
    const bool uploaded = m_transport.Server().nTransferType == kTransferObjectStorage
                              ? m_transport.UploadObjectStorage(*row, *item, error)
                              : m_transport.UploadFtp(*row, *item, error);
    m_strUploadingPath.clear();
    const bool changed = !uploaded && m_transport.ChangedWhileSent();
    if (uploaded) {
      // The file is still as its bytes began to go: its size and time are those sent.
      const platform::fs::FileStamp sent = *m_transport.SentStamp();
      item->m_nSize = static_cast<std::int64_t>(sent.size);
      item->m_strEditTime = GetFileModifyTime(item->m_strLocalPath);
      row->item(kColumnSize)->set_text(FormatFileSizeText(sent.size));
      bool registered = true;
      if (item->m_bRegisterOnServer) {
        row->SetStatus(kSubmitting, ui::kDefaultColour);
        std::string message;
        registered = RegisterFile(*item, message);
        if (!registered)
          row->SetStatus(message, kTextRed);
      }
      if (registered) {
        row->SetStatus(kSyncDone, kTextGreen);
        ++synchronised;
        m_uploadedStamps[item->m_strLocalPath] = sent;
      }
    } else {
      row->SetStatus(error, kTextRed);
      m_bAllDone = false;
      // Nothing of it was registered; the copy keeps its changes for the next run.
      if (changed)
        ui::app_message_box(
            platform::text::format(kChangedWhileSentFormat, item->m_strName.c_str()),
            ui::MB_OK | ui::MB_ICONWARNING, hwnd());
    }
    SetBarPos(total > 0 ? handled * 100 / total : 100);
    PumpMessages();
    if (m_transport.m_bCancel) {
      // A change of the file being sent stops the run; its row says what happened to it.
      if (!changed)
        row->SetStatus(kSyncCancelledText, kTextRed);
      break;
    }
  }
  if (synchronised == total)
    m_bAllDone = true;

  if (m_bAllDone && m_pDwgInfoList) {
    set_item_text(ui::IDOK, kPostingText);
    // A refused record leaves the dialog as a refused registration does: not done.
    if (PostDwgInfo())
      SetBarPos(100 + records);
    else
      m_bAllDone = false;
    m_grid.invalidate();
  }
  if (m_bAllDone) {
    set_item_text(ui::IDOK, kDoneText);
    if (ui::Control* start = item_as<ui::Control>(ui::IDOK))
      start->enable(false);
  } else {
    set_item_text(ui::IDOK, kStartText);
    if (ui::Control* start = item_as<ui::Control>(ui::IDOK))
      start->enable(true);
  }
  EnableQueueButtons(true);
  if (m_bAllDone) {
    // Every row is synchronised: no upload is left to choose a way for.
    for (int id : {IDC_SYNC_ALL_OVERWRITE, IDC_SYNC_ALL_NEW_VERSION})
      if (ui::Control* button = item_as<ui::Control>(id))
        button->enable(false);
  }
  m_bRunning = false;
  m_transport.m_bCancel = false;
}

bool CDlgSync::RegisterFile(UploadItem& item, std::string& error) {
  const std::string url = BuildEngineUrl("SynFileInfo", m_transport.Server().strEngineService);
  if (url.empty()) {
    error = kAddressError;
    return false;
  }
  CAtelionApp& app = TheApp();
  const SessionValues session = app.Session();
  const int userId = std::atoi(session.m_strUserId.c_str());
  CJsonHttpClient http;
  http.AddParam("SessionKey", session.m_strSessionKey);
  http.AddJsonInt("CurUserId", userId);
  http.AddJsonInt("AddUserId", userId);
  http.AddParam("AddUserName", session.m_strUserName);
  http.AddJsonInt("OperType", item.m_nOperation);
  http.AddJsonInt("DirId", item.m_nDirId);
  http.AddJsonInt("PMId", m_nProjectId);
  http.AddJsonInt("FTPId", m_transport.Server().nServerId);
  http.AddParam("FileName", item.m_strName);
  http.AddJsonInt64("FileSize", item.m_nSize);
  http.AddParam("FileEditTime", item.m_strEditTime);
  if (item.m_nOperation == kUploadNewVersion)
    item.m_nFileVer += 1;
  http.AddJsonInt("NewVer", item.m_nFileVer);
  http.AddParam("FTPPath", item.m_strRemotePath);
  http.AddParam("FileVerDes", "");
  http.AddParam("DwgXrefInfo", item.m_strXrefInfo);
  http.AddJsonInt("FileAttrId", m_nFileAttrId);
  std::string thumbnail;
  if (item.m_strExt == "DWG") {
    // The main frame's drawing-tools control draws it; without a picture the drawing
    // sends its version alone.
    if (app.GetDwgThumbnail(item.m_strLocalPath, thumbnail) != 1)
      thumbnail.clear();
    http.AddJsonInt("CADVer", GetDwgVersionYear(item.m_strLocalPath));
  } else if (HasShellThumbnail(item.m_strExt)) {
    if (!GetShellThumbnailData(item.m_strLocalPath, thumbnail))
      thumbnail.clear();
  }
  if (!thumbnail.empty())
    http.AddJsonString("ThumbData", Base64Encode(thumbnail));
  m_webCall.Attach(http);
  return http.PostJson(url, error) == kHttpStatusOk;
}

bool CDlgSync::PostDwgInfo() {
  if (!m_pDwgInfoList)
    return false;
  const std::string url = BuildEngineUrl("SynDwgInfo", m_transport.Server().strEngineService);
  // Every record must reach the server: a refused one is not hidden by a later success.
  bool allPosted = true;
  for (std::size_t i = 0; i < m_pDwgInfoList->size(); ++i) {
    CJsonHttpClient http;
    http.SetJsonBody((*m_pDwgInfoList)[i]);
    m_webCall.Attach(http);
    std::string message;
    if (http.PostJson(url, message) != kHttpStatusOk) {
      allPosted = false;
      TellRecordRefused((*m_pDwgInfoList)[i], message);
    }
    SetBarPos(101 + static_cast<int>(i));
    m_grid.invalidate();
  }
  return allPosted;
}

void CDlgSync::TellRecordRefused(const Json::Value& record, const std::string& message) {
  // The record's rows are those of the PDFs its frames name.
  bool told = false;
  const Json::Value& frames = record["DwgCol"];
  for (CUpLoadGridRow* row : Rows()) {
    const UploadItem* item = row->Item();
    if (!item || !frames.isArray())
      continue;
    for (const Json::Value& frame : frames)
      if (frame.isObject() && frame["PDFFTPPath"].isString() &&
          frame["PDFFTPPath"].asString() == item->m_strRemotePath) {
        row->SetStatus(message, kTextRed);
        told = true;
        break;
      }
  }
  // A drawing without frames has no row of its own.
  if (!told)
    ui::app_message_box(platform::text::format(kDwgInfoRefusedFormat, message.c_str()),
                        ui::MB_OK | ui::MB_ICONWARNING, hwnd());
}

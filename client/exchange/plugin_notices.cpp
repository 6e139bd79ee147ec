#include "client/exchange/plugin_notices.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <json/json.h>

#include "client/app/atelion_app.h"
#include "client/exchange/drawing_exchange.h"
#include "client/handoff/exchange_rules.h"
#include "client/handoff/plugin_notice_files.h"
#include "client/handoff/pumping_web_call.h"
#include "client/upload/sync_dlg.h"
#include "client/webapi/json_http_client.h"
#include "client/webapi/server_urls.h"
#include "platform/profile/profile.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;

namespace {

// The engine's address of an operation; "" also for an empty engine address, which
// would otherwise give a relative one.
std::string EngineUrl(const char* operation, const std::string& engineService) {
  return engineService.empty() ? "" : BuildEngineUrl(operation, engineService);
}

// The frame's PDF in the sync dialog's queue: new on the server, without references.
SyncQueueItem PdfQueueItem(const ResultFrame& frame, int dirId) {
  return {
      frame.strPdfLocalPath, frame.strPdfRemotePath, static_cast<std::uint32_t>(dirId), 0, 0, ""};
}

// Whether the platform took the check's status; `message` says why not.
bool PostCheckStatus(const std::string& url, const CAtelionApp& app, const Json::Value& record,
                     std::string& message) {
  const SessionValues session = app.Session();
  CJsonHttpClient http;
  // The main thread's windows and the page's calls go on while the platform answers.
  CPumpingWebCall waiting;
  waiting.Attach(http);
  http.AddJsonString("SessionKey", session.m_strSessionKey);
  http.AddJsonString("CurUserId", session.m_strUserId);
  http.AddJsonInt("FileId", record["FileId"].asInt());
  http.AddJsonBool("CheckStatus", true);
  return http.PostJson(url, message) == kHttpStatusOk;
}

// The monitored key of a path the plug-in names, or none outside the work folder.
std::optional<std::string> KeyOf(const std::string& path) {
  return MonitorKeyFromPath(TheApp().Session().m_strWorkFolder, path);
}

}  // namespace

int OnPluginCheckDone() {
  CAtelionApp& app = TheApp();
  const CheckDoneCmdData data = ReadCheckDoneCmdData();
  if (data.server.nTransferType == 0)
    return 0;
  if (EngineUrl("SynDwgInfo", data.server.strEngineService).empty()) {
    ui::app_message_box(kEngineAddressErrorText, ui::MB_OK, app.m_hMainWnd);
    return 0;
  }
  std::vector<Json::Value> records;
  std::vector<SyncQueueItem> queue;
  {
    // The result file is parsed once for all the drawings.
    const platform::profile::ReadBatch batch;
    const SessionValues session = app.Session();
    for (const OSSFileInfo& drawing : data.drawings) {
      Json::Value record;
      record["SessionKey"] = session.m_strSessionKey;
      record["CurUserId"] = std::atoi(session.m_strUserId.c_str());
      record["CurUserName"] = session.m_strUserName;
      record["PMId"] = data.nPrjId;
      record["FileId"] = drawing.m_nFileId;
      record["FileVer"] = drawing.m_nFileVer;
      Json::Value frames;  // null for a drawing without frames
      for (const ResultFrame& frame : ReadResultFrames(drawing)) {
        frames.append(frame.dwgCol);
        queue.push_back(PdfQueueItem(frame, data.nDirId));
      }
      record["DwgCol"] = frames;
      records.push_back(std::move(record));
    }
  }
  // Read once: a later batch plot without a check must not take these frames.
  DeleteResultDataIni();

  CDlgSync dialog(app.m_hMainWnd);
  dialog.SetServer(data.server, data.nPrjId, 0);
  dialog.m_pDwgInfoList = &records;
  if (dialog.Run(std::move(queue), 0) != 1)
    return 1;
  const std::string url = EngineUrl("UpdateFileCheckStatus", data.server.strEngineService);
  for (const Json::Value& record : records) {
    std::string message;
    if (!PostCheckStatus(url, app, record, message)) {
      ui::app_message_box(kCheckStatusRefusedText + message, ui::MB_OK, app.m_hMainWnd);
      return 0;
    }
  }
  return 1;
}

int OnPluginXrefSaved() {
  const XrefSavedData data = ReadXrefSavedData();
  if (std::optional<std::string> key = KeyOf(data.strDwgFile))
    TheApp().m_MonitoredFiles.FindMonitoredFile(*key, data.strXrefText);
  return 1;
}

void OnPluginDwgClosed() {
  const std::string closed = TakeClosedDwgFile();
  if (std::optional<std::string> key = KeyOf(closed))
    TheApp().m_MonitoredFiles.DropUnmodifiedMonitoredFile(*key);
}

int OnPluginGetSpecialty() {
  std::string name;
  int id = -1;
  if (std::optional<std::string> key = KeyOf(ReadCurrDwgFile()))
    id = TheApp().m_MonitoredFiles.GetMonitoredFileSpecialty(*key, name);
  WriteCurrSpecialtyName(name);
  return id;
}

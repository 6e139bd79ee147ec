/*
 * Brings files from the platform to the local folders and sends changed local files back. Fetching
 * asks for a JSON list, turns its elements into file records, drops those whose local copy is up
 * to date and hands the rest to the progress dialog. Sending copies the flagged entries out of the
 * monitored list, groups them by server, runs the sync dialog once for each group and then clears
 * the flags. The monitored list can change while a dialog or a web call pumps messages, so its
 * lock is held only while entries are copied or updated, never across either of them.
 */
#include "client/exchange/drawing_exchange.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/download/progress_dlg.h"
#include "client/handoff/exchange_rules.h"
#include "client/handoff/pumping_web_call.h"
#include "client/sysutil/system_utils.h"
#include "client/upload/sync_dlg.h"
#include "client/webapi/json_http_client.h"
#include "client/webapi/server_urls.h"
#include "common/filelock/file_locked.h"
#include "common/json/json_text.h"
#include "platform/fs/file_info.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kStandardDocumentsType = "2";
// Also fills in an empty drawing version, not just an empty page number.
constexpr const char* kDefaultPageNumber = "1";
constexpr int kFileKindMarkup = 2;

void ShowOk(const std::string& text) {
  ui::app_message_box(text, ui::MB_OK, TheApp().m_hMainWnd);
}

// Both values come from one copy of the session, so the key and the user belong together even if
// the session is updated in between.
void AddLogin(CJsonHttpClient& http, const CAtelionApp& app) {
  const SessionValues session = app.Session();
  http.AddParam("SessionKey", session.m_strSessionKey);
  http.AddParam("CurUserId", session.m_strUserId);
}

// The reply of a form request as a JSON object; false for anything else.
bool ParseObject(const std::string& reply, Json::Value& object) {
  return ParseJsonText(reply, object) && object.isObject();
}

// A missing member or one that is no array gives an empty array, so callers can loop without a
// check. Indexing through the const reference yields a null value and leaves the object unchanged.
Json::Value Elements(const Json::Value& object, const char* member) {
  const Json::Value& array = object[member];
  return array.isArray() ? array : Json::Value(Json::arrayValue);
}

bool SameFileAndVersion(const OSSFileInfo& a, const OSSFileInfo& b) {
  return a.m_nFileId == b.m_nFileId && a.m_nFileVer == b.m_nFileVer;
}

// The values one sync dialog run takes for its whole queue, as the entries hold them:
// entries go to one run when these are the same.
struct TransferValues {
  std::string strEngineService;
  int nPrjId = 0;
  int nServerId = 0;
  int nTransferType = 0;
  std::string strServer;
  std::string strUser;
  std::string strPassword;
  std::string strBucket;
  int nPort = 0;

  // The values are listed in the order of the member declarations; a member added or moved there
  // has to be added or moved here too.
  static TransferValues Of(const OSSFileInfo& entry) {
    return {entry.m_strEngineService,    entry.m_nPrjId,
            entry.m_nServerId,           entry.m_nTransferType,
            entry.m_strServer.plain(),   entry.m_strUserId.plain(),
            entry.m_strPassword.plain(), entry.m_strBucket,
            entry.m_nServerPort};
  }
  // Compares every member, so a member added above also splits the runs.
  bool operator==(const TransferValues&) const = default;
};

// The flagged entries that go to one server, copied out of the list (the dialog's modal
// loop may change the list meanwhile).
struct PendingRun {
  TransferValues server;
  std::vector<OSSFileInfo> entries;
};

// Groups keep the order in which their server first appears: flagged entries for servers A, B, A
// give two runs, A with two entries and B with one. The lock lasts until the return, by which time
// the entries are copies.
std::vector<PendingRun> CollectPendingRuns(CAtelionApp& app) {
  std::vector<PendingRun> runs;
  CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
  for (const auto& entry : *monitored) {
    if (!entry->m_bModified)
      continue;
    const TransferValues server = TransferValues::Of(*entry);
    auto run = std::find_if(runs.begin(), runs.end(),
                            [&](const PendingRun& r) { return r.server == server; });
    if (run == runs.end())
      run = runs.insert(runs.end(), PendingRun{server, {}});
    // A run is created only together with its first entry, so it is never empty; callers rely on
    // this when they use front() and back().
    run->entries.push_back(*entry);
  }
  return runs;
}

int RunSyncDialog(const PendingRun& run, int further,
                  std::map<std::string, platform::fs::FileStamp>& uploaded) {
  std::vector<SyncQueueItem> queue;
  for (const OSSFileInfo& entry : run.entries)
    queue.push_back({entry.m_strLocalPath, entry.m_strRemotePath,
                     static_cast<std::uint32_t>(entry.m_nDirId),
                     static_cast<std::uint32_t>(entry.m_nFileVer),
                     static_cast<std::uint32_t>(entry.m_bRegisterOnServer), entry.m_strXrefInfo});
  CDlgSync dialog(TheApp().m_hMainWnd);
  // The run's server is the one of its entries, decoded.
  dialog.SetServer(DecodedServerOf(run.entries.front()), run.server.nPrjId, further);
  // The stamps can be read only after the run. They are handed over for an incomplete run too; the
  // caller decides by the result whether to use them.
  const int result = dialog.Run(std::move(queue), 0);
  uploaded = dialog.UploadedStamps();
  return result;
}

// After a complete run: registers the run's mark-up files and unflags its entries, each
// found again by its key (an entry that left the list meanwhile is skipped). An entry is
// unflagged only for the bytes that went up: a copy saved again after its upload began
// stays flagged.
void FinishRun(CAtelionApp& app, const PendingRun& run,
               const std::map<std::string, platform::fs::FileStamp>& uploaded) {
  // A copy of the entry, because PostSaveMarkupFile may fill in its page number and version and
  // the run is const. Those values are then carried over to the list entry.
  for (OSSFileInfo copy : run.entries) {
    if (copy.m_nFileKind == kFileKindMarkup)
      (void)PostSaveMarkupFile(copy);  // a refusal is told; the upload itself is done
    // Locked only after the mark-up call, which pumps messages and may show a box, and released
    // again before the next entry's call.
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    if (OSSFileInfo* entry = monitored->Find(copy.m_strWatchPath)) {
      entry->m_strPageNum = copy.m_strPageNum;
      entry->m_strDrawingVer = copy.m_strDrawingVer;
      auto sent = uploaded.find(entry->m_strLocalPath);
      auto now = platform::fs::get_file_stamp(entry->m_strLocalPath);
      // Without a stamp from the upload, or when the file can no longer be read, the entry stays
      // flagged and goes up again with the next sync.
      if (sent != uploaded.end() && now.ok() && now.value() == sent->second) {
        entry->m_bModified = 0;
        entry->m_knownStamp = sent->second;
      }
    }
  }
  (void)app.m_MonitoredFiles.KeepMonitoredFileArchive();  // false only while no archive follows
}

}  // namespace

// Returns 1 when nothing needs fetching or the download completes. A failed request, a file in
// use, a No or an incomplete download gives 0.
int SyncStandardFiles() {
  CAtelionApp& app = TheApp();
  const std::string base =
      platform::text::format(kDesignEngineBaseFormat, app.Session().m_strHomeUrl.c_str());
  CJsonHttpClient http;
  AddLogin(http, app);
  http.AddParam("PMType", kStandardDocumentsType);
  std::string reply;
  (void)http.GetForm(base + "/GetPMAllFile", reply);  // a failure leaves the reply empty
  Json::Value object;
  // A reply that is no object is no list: the documents stay to be fetched next time.
  if (reply.empty() || !ParseObject(reply, object))
    return 0;
  const Json::Value& ftpInfo = object["FTPInfo"];
  std::vector<OSSFileInfo> files;
  for (const Json::Value& element : Elements(object, "FileCol")) {
    OSSFileInfo record;
    if (!FillStandardFileInfo(ftpInfo, element, base, record))
      continue;
    const LocalCopyState state = CompareLocalCopy(record.m_strLocalPath, record.m_strEditTime);
    if (state == LocalCopyState::kUpToDate)
      continue;
    // Checked before anything is downloaded: one outdated copy in use ends the whole round,
    // including the files already gathered.
    if (state == LocalCopyState::kOutdated && IsFileLocked(record.m_strLocalPath)) {
      ShowOk(platform::text::format(kFileInUseFormat, record.m_strFileName.c_str()));
      return 0;
    }
    record.m_bNeedDownload = 1;
    files.push_back(std::move(record));
  }
  if (files.empty())
    return 1;
  const std::string question =
      platform::text::format(kStandardFilesQuestionFormat, static_cast<int>(files.size()));
  if (ui::app_message_box(question, ui::MB_YESNO | ui::MB_ICONQUESTION, app.m_hMainWnd) !=
      ui::IDYES)
    return 0;
  CProgressDlg dialog(app.m_hMainWnd);
  return dialog.DownloadFiles(files) == 1 ? 1 : 0;
}

// Appends to the caller's list, so several calls can share one list. Returns 1 when at least one
// reference needs fetching; 0 stands both for a failure and for nothing to fetch.
int CollectReferencedFiles(int nFileId, int nFileVer, const std::string& strEngineService,
                           const std::string& strDisplayPath, int nFuncType,
                           std::vector<OSSFileInfo>& files, const std::string& strLocalFolder,
                           const Json::Value& serverInfo) {
  // An empty address would give a relative one ("/GetFileReference"): nothing to ask.
  const std::string url =
      strEngineService.empty() ? "" : BuildEngineUrl("GetFileReference", strEngineService);
  if (url.empty()) {
    ShowOk(kEngineAddressErrorText);
    return 0;
  }
  CAtelionApp& app = TheApp();
  CJsonHttpClient http;
  AddLogin(http, app);
  http.AddParam("FileId", std::to_string(nFileId));
  http.AddParam("FileVer", std::to_string(nFileVer));
  http.AddParam("FuncType", std::to_string(nFuncType));
  http.AddParam("DisplayPath", EncodeUrlText(strDisplayPath));
  std::string reply;
  (void)http.GetForm(url, reply);  // a failure leaves the reply empty
  Json::Value object;
  if (reply.empty() || !ParseObject(reply, object) || GetJsonInt(object, "Result") == 0)
    return 0;
  int result = 0;
  for (const Json::Value& element : Elements(object, "ReferenceFileCol")) {
    OSSFileInfo record;
    if (!FillReferenceFileInfo(serverInfo, element, strEngineService, strLocalFolder, record))
      continue;
    const LocalCopyState state = CompareLocalCopy(record.m_strLocalPath, record.m_strEditTime);
    if (state == LocalCopyState::kUpToDate)
      continue;
    if (state == LocalCopyState::kOutdated && IsFileLocked(record.m_strLocalPath)) {
      // Unlike SyncStandardFiles, this keeps the records gathered so far, and the result still
      // reports them.
      ShowOk(platform::text::format(kFileInUseFormat, record.m_strFileName.c_str()));
      return result;
    }
    result = 1;
    record.m_bNeedDownload = 1;
    // With file 7 version 2 already listed, a second find of it adds nothing but still returns 1;
    // version 3 of the same file is added beside it.
    if (std::none_of(files.begin(), files.end(),
                     [&](const OSSFileInfo& listed) { return SameFileAndVersion(listed, record); }))
      files.push_back(std::move(record));
  }
  return result;
}

int DownloadReferencedFiles(int nFileId, int nFileVer, const std::string& strEngineService,
                            const std::string& strDisplayPath, int nFuncType,
                            const Json::Value& serverInfo) {
  std::vector<OSSFileInfo> files;
  const int result = CollectReferencedFiles(nFileId, nFileVer, strEngineService, strDisplayPath,
                                            nFuncType, files, "", serverInfo);
  if (result == 1 && !files.empty()) {
    CProgressDlg dialog(TheApp().m_hMainWnd);
    (void)dialog.DownloadFiles(files);  // the dialog reports its own failures
  }
  // Tells whether references needed fetching, not whether their download succeeded.
  return result;
}

// Fills an empty page number and drawing version in the caller's entry before posting, so they
// remain set even after a refusal. Only the HTTP status decides success; any other status shows
// the file's name with the returned message.
bool PostSaveMarkupFile(OSSFileInfo& entry) {
  const std::string url = entry.m_strEngineService.empty()
                              ? ""
                              : BuildEngineUrl("SaveMarkupFile", entry.m_strEngineService);
  if (url.empty()) {
    ShowOk(kEngineAddressErrorText);
    return false;
  }
  if (entry.m_strPageNum.empty())
    entry.m_strPageNum = kDefaultPageNumber;
  if (entry.m_strDrawingVer.empty())
    entry.m_strDrawingVer = kDefaultPageNumber;
  const SessionValues session = TheApp().Session();
  CJsonHttpClient http;
  // The main thread's windows and the page's calls go on while the platform answers.
  CPumpingWebCall waiting;
  // Declared after the client, the waiting object is destroyed before the client it is attached
  // to.
  waiting.Attach(http);
  http.AddJsonString("SessionKey", session.m_strSessionKey);
  http.AddJsonString("CurUserId", session.m_strUserId);
  http.AddJsonInt("InsId", entry.m_nInsId);
  http.AddJsonInt("FileId", entry.m_nFileId);
  http.AddJsonInt("FileVer", entry.m_nFileVer);
  http.AddJsonUInt("FTPId", static_cast<std::uint32_t>(entry.m_nServerId));
  http.AddJsonInt("PMId", entry.m_nPrjId);
  http.AddJsonInt("DwgId", entry.m_nDwgId);
  http.AddJsonString("FTPPath", entry.m_strRemotePath);
  http.AddJsonString("AddUserId", session.m_strUserId);
  http.AddJsonString("AddUserName", session.m_strUserName);
  http.AddJsonString("DrawingName", entry.m_strDrawingName);
  http.AddJsonString("DrawingCode", entry.m_strDrawingCode);
  http.AddJsonString("PageNum", entry.m_strPageNum);
  http.AddJsonString("DrawingVer", entry.m_strDrawingVer);
  std::string message;
  if (http.PostJson(url, message) == kHttpStatusOk)
    return true;
  const std::string name = std::filesystem::path(entry.m_strLocalPath).filename().string();
  ui::app_message_box(platform::text::format(kMarkupRefusedFormat, name.c_str(), message.c_str()),
                      ui::MB_OK | ui::MB_ICONWARNING, TheApp().m_hMainWnd);
  return false;
}

// Returns false when nothing is pending or when any run was incomplete. An incomplete run keeps
// its entries flagged and does not stop the runs for the other servers.
bool RunPendingSync() {
  CAtelionApp& app = TheApp();
  if (app.m_MonitoredFiles.m_nModifiedFileCount < 1)
    return false;
  // Works on copies from here on: an entry flagged while a dialog is open is not part of these
  // runs and waits for the next call.
  const std::vector<PendingRun> runs = CollectPendingRuns(app);
  bool allDone = true;
  for (const PendingRun& run : runs) {
    std::map<std::string, platform::fs::FileStamp> uploaded;
    if (RunSyncDialog(run, run.entries.back().m_bRegisterOnServer, uploaded) != 1) {
      allDone = false;
      continue;
    }
    FinishRun(app, run, uploaded);
  }
  return allDone;
}

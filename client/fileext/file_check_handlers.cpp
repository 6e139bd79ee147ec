// FileV8Handler: DrawVerification (the drawings brought up to date, the check settings
// into the three hand-off files, the check started in AutoCAD or Revit) and DwgMarkup
// (a drawing's PDF into the work folder, opened in the reader with the user as author of
// the annotations and monitored, so that the marked-up copy goes back).
#include <memory>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/exchange/document_opening.h"
#include "client/fileext/copy_refresh.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/program_check.h"
#include "client/fileops/file_client.h"
#include "client/handoff/handoff_ini.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/system_utils.h"
#include "common/handoff/codes.h"
#include "common/json/json_text.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/extension.h"

namespace fileext {
namespace {

namespace ui = platform::ui;
namespace web = platform::web;

constexpr const char* kDrawVerificationName = "DrawVerification";
constexpr const char* kDwgMarkupName = "DwgMarkup";
constexpr const char* kNoMarkupPdfText = "当前图纸没有原始PDF批阅文件！";
constexpr int kMarkupFileKind = 2;

// The drawings of FileInfo as records; false when one cannot be made into a record (a
// name that cannot make a local path has had the argument box).
bool CollectCheckList(const FileV8Handler::Args& arguments, const Json::Value& clientParam,
                      const Json::Value& serverInfo, const Json::Value& files,
                      std::vector<OSSFileInfo>& list) {
  for (const Json::Value& element : files) {
    OSSFileInfo record;
    if (!FillPageFile(kDrawVerificationName, arguments, clientParam, serverInfo, element, record))
      return false;
    list.push_back(std::move(record));
  }
  return true;
}

// Marks the stale copies of the list; false (after the in-use box) when one is in use.
bool MarkStaleCopies(CAtelionApp& app, std::vector<OSSFileInfo>& list, bool& anyMarked) {
  anyMarked = false;
  for (OSSFileInfo& record : list) {
    if (!CopyNeedsRefresh(app, record))
      continue;
    if (FileExists(record.m_strLocalPath)) {
      MakeWritable(record.m_strLocalPath);
      if (IsInUseWithBox(app, record.m_strLocalPath, record.m_strFileName))
        return false;
    }
    record.m_bNeedDownload = 1;
    anyMarked = true;
  }
  return true;
}

// The part of the remote path after its last "/" (all of it without one).
std::string NameAfterLastSlash(const std::string& remote) {
  const size_t slash = remote.rfind('/');
  return slash == std::string::npos ? remote : remote.substr(slash + 1);
}

struct MarkupArguments {
  std::string strEngine;
  FileServer server;
  int nPrjId = 0;
  std::string strDisplayPath;
  Json::Value dwgInfo;
};

std::unique_ptr<OSSFileInfo> MarkupRecord(const MarkupArguments& a, const std::string& localPath,
                                          const std::string& key) {
  auto record = std::make_unique<OSSFileInfo>();
  const Json::Value& dwg = a.dwgInfo;
  record->m_nFileKind = kMarkupFileKind;
  record->m_bRegisterOnServer = 0;
  record->m_bModified = 0;
  // The page's texts: the pending upload run decodes the texts of every record.
  SetRecordServer(a.server, *record);
  record->m_strEngineService = a.strEngine;
  record->m_nPrjId = a.nPrjId;
  record->m_nFileId = GetJsonInt(dwg, "FileId");
  record->m_nFileVer = GetJsonInt(dwg, "FileVer");
  record->m_nDwgId = GetJsonInt(dwg, "DwgId");
  record->m_nInsId = GetJsonInt(dwg, "InsId");
  record->m_bFirstMarkup = GetJsonInt(dwg, "IsFirstMarkup");
  record->m_strDrawingName = GetJsonString(dwg, "DrawingName");
  record->m_strDrawingCode = GetJsonString(dwg, "DrawingCode");
  record->m_strPageNum = GetJsonString(dwg, "PageNum");
  record->m_strDrawingVer = GetJsonString(dwg, "DrawingVer");
  const std::string remote = GetJsonString(dwg, "FTPPath");
  record->m_strRemotePath = remote;
  if (record->m_bFirstMarkup != 0) {
    const size_t slash = remote.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : remote.substr(0, slash);
    record->m_strRemotePath =
        platform::text::format("%s/%ld/%s", folder.c_str(), static_cast<long>(record->m_nInsId),
                               NameAfterLastSlash(remote).c_str());
  }
  record->m_strLocalPath = localPath;
  record->m_strWatchPath = key;
  return record;
}

}  // namespace

bool FileV8Handler::HandleDrawVerification(const Args& arguments) {
  Json::Value clientParam, serverInfo, files;
  if (!ReadServerArgument(arguments[0], clientParam) ||
      !ReadServerArgument(arguments[1], serverInfo))
    return ShowArgumentError(kDrawVerificationName, arguments);
  std::string filesText = arguments[2].as_string();
  FixJsonArgumentText(filesText);
  if (!ParseNonEmptyArray(filesText, files))
    return ShowArgumentError(kDrawVerificationName, arguments);
  std::vector<OSSFileInfo> list;
  if (!CollectCheckList(arguments, clientParam, serverInfo, files, list))
    return false;
  // The last drawing's program does the check.
  if (!ProgramOfFileRunsOrAsk(m_app, list.back().m_strFileName))
    return true;

  const Json::Value printParameter = ParseArgumentArray(arguments[3].as_string());
  const Json::Value standardCheck = ParseArgumentArray(arguments[4].as_string());
  const Json::Value prjInfo = ParseArgumentObject(ReplaceJsonNulls(arguments[5].as_string()));
  const Json::Value signPara = ParseArgumentArray(arguments[6].as_string());
  const Json::Value layersInfo = ParseArgumentArray(arguments[7].as_string());

  bool anyMarked = false;
  if (!MarkStaleCopies(m_app, list, anyMarked))
    return true;
  if (anyMarked && DownloadMarkedCopies(m_app, list) != 1)
    return true;
  // The plug-in reads what it finds: a file that cannot be written leaves the old one,
  // and the user is told.
  ShowWriteFailure(m_app, WriteCmdSetIni(printParameter, prjInfo));
  ShowWriteFailure(m_app, WriteDwgCheckSetIni(standardCheck, signPara));
  ShowWriteFailure(m_app, WriteLayersInfoIni(layersInfo));
  (void)SendToolCommand(WORK_CMD_DWG_CHECK, list);  // false only after a box that told why
  return true;
}

bool FileV8Handler::HandleDwgMarkup(const Args& arguments) {
  if (!SetAcrobatAnnotAuthor(m_app.Session().m_strUserName)) {
    AskForPdfReader();
    return false;
  }
  Json::Value clientParam, serverInfo;
  if (!ReadServerArgument(arguments[0], clientParam) ||
      !ReadServerArgument(arguments[1], serverInfo))
    return ShowArgumentError(kDwgMarkupName, arguments);
  MarkupArguments a;
  a.strEngine = GetJsonString(clientParam, "EngineService");
  a.server = ReadFileServer(serverInfo);
  std::string dirText = arguments[2].as_string();
  FixJsonArgumentText(dirText);
  const Json::Value dirInfo = ParseArgumentObject(dirText);
  a.nPrjId = GetJsonInt(dirInfo, "PMId");
  a.strDisplayPath = GetJsonString(dirInfo, "DisplayPath");
  a.dwgInfo = ParseArgumentObject(ReplaceJsonNulls(arguments[3].as_string()));

  const std::string remote = GetJsonString(a.dwgInfo, "FTPPath");
  const std::string fileName = NameAfterLastSlash(remote);
  if (fileName.empty()) {
    ShowFileBox(m_app, kNoMarkupPdfText);
    return false;
  }
  // The names make a local path, which the PDF reader is then given.
  if (!LocalPathNamesHold(a.server.info.strBucketName, a.strDisplayPath, fileName))
    return ShowArgumentError(kDwgMarkupName, arguments);
  std::string folder = m_app.GetLocalFolderPath(a.server.info.strBucketName, a.strDisplayPath);
  if (folder.empty() || !EnsureFolderOrBox(m_app, folder))
    return false;
  const std::string localPath = JoinPath(folder, fileName);
  const std::string key = RelativePathOf(m_app, localPath);

  // Annotations not synchronised yet are never downloaded over: the copy is opened as it
  // stands and keeps its entry.
  const bool bKeepLocal = KeepsUnsyncedChanges(m_app, localPath);
  if (!bKeepLocal) {
    m_app.m_MonitoredFiles.RemoveMonitoredFile(key);
    CFileClient client(m_app.m_hMainWnd);
    client.SetServerFromFileInfo(a.server.info);
    if (FileExists(localPath)) {
      MakeWritable(localPath);
      if (IsInUseWithBox(m_app, localPath, fileName))
        return true;
    }
    if (client.DownloadFile(remote, localPath, "") != 1)
      return true;
  }
  PageRequest request;
  request.Set(&CAtelionApp::m_strRequestUrl, localPath)
      .Set(&CAtelionApp::m_strRequestTitle, fileName);
  if (const web::CallContext* context = web::current_call_context())
    request.Set(&CAtelionApp::m_nScriptFrameId, context->frame_id);
  // The main frame answers every document request 0; the reader's start tells its own
  // failures. The pump always gives 0.
  (void)SendPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_OPEN_PDF, std::move(request));
  (void)PumpMessages();
  if (!bKeepLocal)
    m_app.m_MonitoredFiles.AddMonitoredFile(MarkupRecord(a, localPath, key));
  return true;
}

}  // namespace fileext

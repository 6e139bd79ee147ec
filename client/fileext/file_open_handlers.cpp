// FileV8Handler: OpenFile, OpenDWG, InsertDWG and ReferenceDWG (one handler, four
// modes), OpenLocalFile, the two view functions and GetCurrFileSpeal.
#include <memory>

#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/exchange/document_opening.h"
#include "client/exchange/drawing_exchange.h"
#include "client/fileext/copy_refresh.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileops/file_client.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/document_types.h"
#include "client/handoff/handoff_ini.h"
#include "client/handoff/pump_messages.h"
#include "client/handoff/work_operate.h"
#include "client/sysutil/system_utils.h"
#include "common/handoff/codes.h"
#include "common/json/json_text.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/extension.h"

namespace fileext {
namespace {

namespace ui = platform::ui;
namespace web = platform::web;

constexpr int kModeOpen = 0;
constexpr int kModeInsert = 1;
constexpr int kModeReference = 2;
constexpr int kModeOpenDwg = 3;
constexpr int kViewWithDwgInfo = 3;
// The reference query's function: 2 for the owner's writable copy, else 1.
constexpr int kFuncTypeWrite = 2;
constexpr int kFuncTypeRead = 1;
constexpr const char* kOpenFileName = "OpenFile";
constexpr const char* kOpenLocalFileName = "OpenLocalFile";

// The three JSON arguments every server-backed opening function starts with.
struct OpeningArguments {
  Json::Value clientParam, serverInfo, fileInfo;
  FileServer server;
  PageFile file;
};

bool ReadOpeningArguments(const FileV8Handler::Args& arguments, OpeningArguments& out) {
  if (!ReadServerArgument(arguments[0], out.clientParam) ||
      !ReadServerArgument(arguments[1], out.serverInfo) ||
      !ReadRecordArgument(arguments[2], out.fileInfo))
    return ShowArgumentError(kOpenFileName, arguments);
  out.server = ReadFileServer(out.serverInfo);
  out.file = ReadPageFile(out.fileInfo);
  // The names make a local path: one Windows could not hold would reach outside its
  // folder or split the command line of the program the document is handed to.
  if (!LocalPathNamesHold(out.server.info.strBucketName, out.file.strDisplayPath,
                          out.file.strFileName))
    return ShowArgumentError(kOpenFileName, arguments);
  return true;
}

// The view of a request: a DwgInfo argument's layout and extent.
void SetView(PageRequest& request, const std::string& extent, const std::string& layout) {
  request.Set(&CAtelionApp::m_strCurExtent, extent).Set(&CAtelionApp::m_strCurLayout, layout);
}
void ReadView(const web::Value& dwgInfo, PageRequest& request) {
  const Json::Value view = ParseArgumentObject(ReplaceJsonNulls(dwgInfo.as_string()));
  SetView(request, GetJsonString(view, "Extent"), GetJsonString(view, "Layout"));
}

// InsertDWG and ReferenceDWG need the program of the file running: false (after the
// question, and the program started on Yes) when it does not.
bool ProgramRuns(const CAtelionApp& app, const std::string& fileName) {
  const int type = GetFileTypeCode(GetFileExtension(fileName));
  if (type == kFileTypeDrawing && GetCadCommandWindow() == platform::win::kNoWindow) {
    if (ShowFileBox(app, kStartAutoCadQuestion, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES)
      StartAutoCAD();
    return false;
  }
  if (type == kFileTypeRevit && FindRevitMainWindow() == platform::win::kNoWindow) {
    if (ShowFileBox(app, kStartRevitQuestion, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES)
      StartRevit();
    return false;
  }
  return true;
}

std::unique_ptr<OSSFileInfo> MonitoredRecord(const OpeningArguments& a,
                                             const std::string& localPath, const std::string& key) {
  auto record = std::make_unique<OSSFileInfo>();
  record->m_nFileKind = 0;
  record->m_bRegisterOnServer = 1;
  record->m_bModified = 0;
  // The list keeps the server texts as the page gives them: the pending upload run
  // decodes them (as it does for every other record).
  SetRecordServer(a.server, *record);
  record->m_strEngineService = GetJsonString(a.clientParam, "EngineService");
  record->m_nDirId = a.file.nDirId;
  record->m_nPrjId = a.file.nPMId;
  record->m_nFileVer = a.file.nNewVer;
  record->m_nFileId = a.file.nId;
  record->m_nSpecialtyId = a.file.nSpecialId;
  record->m_strSpecialtyName = a.file.strSpecialName;
  record->m_strLocalPath = localPath;
  record->m_strRemotePath = a.file.strFTPPath;
  record->m_strWatchPath = key;
  return record;
}

CFileClient ClientFor(const CAtelionApp& app, const FileServer& server) {
  CFileClient client(app.m_hMainWnd);
  client.SetServerFromFileInfo(server.info);
  return client;
}

}  // namespace

bool FileV8Handler::HandleOpenFile(const Args& arguments, int mode) {
  OpeningArguments a;
  if (!ReadOpeningArguments(arguments, a))
    return false;
  int nWrite = 1;
  Json::Value refRelation(Json::arrayValue);
  if (mode == kModeOpen)
    nWrite = IntArgument(arguments[3]);
  if (mode == kModeReference) {
    const std::string text =
        arguments.size() > 3 ? ReplaceJsonNulls(arguments[3].as_string()) : std::string();
    refRelation = ParseArgumentArray(IsMissingServerText(text) ? "[]" : text);
    if (arguments.size() > 4)
      nWrite = IntArgument(arguments[4]);
  }
  if ((mode == kModeInsert || mode == kModeReference) && !ProgramRuns(m_app, a.file.strFileName))
    return true;

  std::string folder = m_app.GetLocalFolderPath(a.server.info.strBucketName, a.file.strDisplayPath);
  if (folder.empty())
    return false;
  if (!EnsureFolderOrBox(m_app, folder))
    return false;
  const std::string localPath = JoinPath(folder, a.file.strFileName);
  const std::string key = RelativePathOf(m_app, localPath);
  const bool bOwner = m_app.Session().m_strUserId == a.file.strOwnerUserId;
  const int nQueryWrite = mode == kModeOpenDwg || mode == kModeInsert ? 1 : nWrite;
  const int nFuncType = bOwner && nQueryWrite != 0 ? kFuncTypeWrite : kFuncTypeRead;

  // Changes not synchronised yet are never downloaded over: the copy is used as it
  // stands and its entry stays. A copy that is gone is fetched, and its entry goes.
  const bool bDownload =
      CopyNeedsRefresh(m_app, localPath, a.file.strServerTime, a.file.strOwnerUserId);

  PageRequest request;
  if (mode == kModeOpenDwg) {
    ReadView(arguments[3], request);
    nWrite = IntArgument(arguments[4]);
  } else {
    SetView(request, "", "");
  }

  if (bDownload) {
    CFileClient client = ClientFor(m_app, a.server);
    m_app.m_MonitoredFiles.RemoveMonitoredFile(key);
    if (FileExists(localPath)) {
      MakeWritable(localPath);
      if (IsInUseWithBox(m_app, localPath, a.file.strFileName))
        return true;
    }
    if (client.DownloadFile(a.file.strFTPPath, localPath, a.file.strServerTime) != 1)
      return true;
  } else {
    m_app.m_MonitoredFiles.DropUnmodifiedMonitoredFile(key);
    MakeWritable(localPath);
  }

  // The collection's own failures and the download's have had their boxes; a drawing
  // opens without the references that did not come.
  (void)DownloadReferencedFiles(a.file.nId, a.file.nNewVer,
                                GetJsonString(a.clientParam, "EngineService"),
                                a.file.strDisplayPath, nFuncType, a.serverInfo);

  SetDocument(request, localPath, a.file.strFileName, a.file.nId, a.file.nDirId, a.file.nPMId);
  if (mode == kModeInsert) {
    // A post fails only once the main window is gone, and the page with it.
    (void)PostPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_INSERT_CURFILE, std::move(request));
  } else if (mode == kModeReference) {
    if (nWrite == 0)
      SetReadOnlyOrBox(m_app, localPath, true);
    // The plug-in reads the layers from this file: one it cannot write leaves the last
    // reference's, which the palette then applies as it stands; the user is told.
    ShowWriteFailure(m_app, WriteRefRelationIni(refRelation, a.file.nSpecialId));
    request.Set(&CAtelionApp::m_nCurFileVer, a.file.nNewVer).Set(&CAtelionApp::m_nCurRefParam, 0);
    // As the insert's: the post fails only with the main window.
    (void)PostPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_REF_CURFILE, std::move(request));
  } else {
    request.Set(&CAtelionApp::m_nCurSpecialId, a.file.nSpecialId);
    const bool bEditable = bOwner && nWrite != 0;
    SetReadOnlyOrBox(m_app, localPath, !bEditable);
    // The page's callbacks about an editable copy go to the frame that asked for it.
    if (const web::CallContext* context = web::current_call_context(); context && bEditable)
      request.Set(&CAtelionApp::m_nScriptFrameId, context->frame_id);
    // The main frame answers every document request 0; the opening tells its own
    // failures. The pump always gives 0.
    (void)SendPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_OPEN_CURFILE, std::move(request));
    (void)PumpMessages();
    if (bEditable)
      m_app.m_MonitoredFiles.AddMonitoredFile(MonitoredRecord(a, localPath, key));
  }

  if (bDownload) {
    if (m_app.m_bNeedRefreshList != 0)
      ExecuteJavaScriptInContext(kImportFileCallback);
    m_app.m_bNeedRefreshList = 1;
  }
  return true;
}

bool FileV8Handler::HandleOpenLocalFile(const Args& arguments) {
  Json::Value serverInfo, dirInfo;
  if (!ReadServerArgument(arguments[0], serverInfo) || !ReadRecordArgument(arguments[1], dirInfo))
    return ShowArgumentError(kOpenLocalFileName, arguments);
  const std::string& fileName = arguments[2].as_string();
  if (!LocalPathNamesHold(GetJsonString(serverInfo, "FileBucketCHName"),
                          GetJsonString(dirInfo, "DisplayPath"), fileName))
    return ShowArgumentError(kOpenLocalFileName, arguments);
  const std::string folder = m_app.GetLocalFolderPath(GetJsonString(serverInfo, "FileBucketCHName"),
                                                      GetJsonString(dirInfo, "DisplayPath"));
  if (folder.empty())
    return false;
  PageRequest request;
  SetDocument(request, JoinPath(folder, fileName), fileName, 0, 0, 0);
  // Sent, so that a document nothing could open fails the call (the main frame has told
  // the user why).
  return SendPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_OPEN_CURFILE, std::move(request)) !=
         kDocumentNotOpened;
}

bool FileV8Handler::HandleOpenForViewInTmpFolder(const Args& arguments, int mode) {
  OpeningArguments a;
  if (!ReadOpeningArguments(arguments, a))
    return false;
  PageRequest request;
  if (mode == kViewWithDwgInfo)
    ReadView(arguments[3], request);
  std::string folder = JoinPath(platform::fs::temp_folder().string(), kViewFolderName);
  std::string message;
  // A folder that cannot be made fails the download with its own box.
  (void)EnsureFolderExists(folder, message);
  const std::string tempPath = JoinPath(folder, a.file.strFileName);
  if (FileExists(tempPath)) {
    if (IsInUseWithBox(m_app, tempPath, a.file.strFileName))
      return true;
    // A copy that cannot go is replaced by the download or fails it.
    (void)platform::fs::delete_file(tempPath);
  }
  CFileClient client = ClientFor(m_app, a.server);
  if (client.DownloadFile(a.file.strFTPPath, tempPath, "") == 1) {
    SetDocument(request, tempPath, a.file.strFileName, 0, 0, 0);
    // A post fails only once the main window is gone, and the page with it.
    (void)PostPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_OPEN_CURFILE, std::move(request));
  }
  return true;
}

bool FileV8Handler::HandleGetCurrFileSpeal(web::Value* retval) {
  *retval = web::Value::string("");
  const platform::win::Hwnd palette = ActivateCadCommandWindow();
  if (palette == platform::win::kNoWindow)
    return true;
  handoff::CWorkOperate op(palette, m_app.m_hMainWnd);
  const auto answer = op.GetDwgFileId();
  if (answer >= 0)
    *retval = web::Value::string(platform::text::format("%ld", static_cast<long>(answer)));
  return true;
}

}  // namespace fileext

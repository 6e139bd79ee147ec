// FileV8Handler: NewFile, a new document in a cloud folder's local folder, copied from a
// template whose local copy is refreshed only when the server's is newer, then opened
// through the main frame and watched as a file the platform does not know yet.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileops/file_client.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "common/handoff/codes.h"
#include "common/json/json_text.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/text/format.h"
#include "platform/web/extension.h"

namespace fileext {
namespace {

namespace web = platform::web;

constexpr int kNoSpecialty = -1;

// The template of newFileInfo.
struct TemplateFile {
  std::string strFileName, strFTPPath, strServerTime, strDisplayPath;
};

struct NewFileArguments {
  Json::Value clientInfo, prjFtpInfo, tmpFtpInfo, dirInfo;
  FileServer project, templates;
  std::string strSpecialtyName;
  int nSpecialtyId = kNoSpecialty;
  std::string strFileName;
  TemplateFile tmpl;
};

// ZYInfo, which may be absent: its specialty, or "" and -1.
void ReadSpecialty(const web::Value& zyInfo, NewFileArguments& a) {
  const std::string text = ReplaceJsonNulls(zyInfo.as_string());
  if (IsMissingServerText(text))
    return;
  const Json::Value value = ParseArgumentObject(text);
  a.strSpecialtyName = GetJsonString(value, "DirName");
  a.nSpecialtyId = GetJsonInt(value, "SpecialId");
}

// newFileInfo: false when it holds no value or names no plain file or template (both
// are joined to folders).
bool ReadNewFileInfo(const web::Value& argument, NewFileArguments& a) {
  std::string text = argument.as_string();
  FixJsonArgumentText(text);
  if (IsMissingObjectText(text))
    return false;
  const Json::Value info = ParseArgumentObject(text);
  a.strFileName = GetJsonString(info, "FileName");
  const Json::Value* found = FindJsonMember(info, "FileTemplate");
  const Json::Value tmpl = found != nullptr ? *found : Json::Value();
  a.tmpl.strFileName = GetJsonString(tmpl, "FileName");
  a.tmpl.strFTPPath = GetJsonString(tmpl, "FTPPath");
  a.tmpl.strServerTime = NormaliseEditTime(GetJsonString(tmpl, "LastEditTime"));
  a.tmpl.strDisplayPath = GetJsonString(tmpl, "DisplayPath");
  return LocalName::IsValid(a.strFileName) && LocalName::IsValid(a.tmpl.strFileName);
}

// The new file's path: a name without ".dwg" or ".rvt" anywhere in the path (case
// counts) takes the template's extension.
std::string NewPathOf(const std::string& folder, const std::string& fileName,
                      const std::string& templateName) {
  std::string path = JoinPath(folder, fileName);
  if (path.find(".dwg") == std::string::npos && path.find(".rvt") == std::string::npos) {
    const size_t dot = templateName.rfind('.');
    path += dot == std::string::npos ? templateName : templateName.substr(dot);
  }
  return path;
}

std::unique_ptr<OSSFileInfo> NewFileRecord(const CAtelionApp& app, const NewFileArguments& a,
                                           const std::string& path) {
  auto record = std::make_unique<OSSFileInfo>();
  // The list keeps the server texts as the page gives them: the pending upload run
  // decodes every record's texts.
  SetRecordServer(a.project, *record);
  record->m_strEngineService = GetJsonString(a.clientInfo, "EngineService");
  record->m_nDirId = GetJsonInt(a.dirInfo, "Id");
  record->m_nPrjId = GetJsonInt(a.dirInfo, "PMId");
  record->m_nFileId = 0;
  record->m_nFileVer = 0;
  record->m_nSpecialtyId = a.nSpecialtyId;
  record->m_strSpecialtyName = a.strSpecialtyName;
  record->m_strLocalPath = path;
  // The copy's own remote path in the folder's: the upload puts a file into the folder of
  // its remote path, which the folder's own path alone would name one level too high.
  std::string remote = GetJsonString(a.dirInfo, "FTPPath");
  if (remote.empty() || remote.back() != '/')
    remote.push_back('/');
  record->m_strRemotePath = remote + std::filesystem::path(path).filename().string();
  record->m_strWatchPath = RelativePathOf(app, path);
  record->m_bModified = 0;
  record->m_nFileKind = 0;
  record->m_bRegisterOnServer = 1;
  return record;
}

}  // namespace

bool FileV8Handler::HandleNewFile(const Args& arguments) {
  NewFileArguments a;
  Json::Value prjInfo;
  if (!ReadServerArgument(arguments[0], a.clientInfo))
    return ShowArgumentError("NewFile0", arguments);
  if (!ReadServerArgument(arguments[1], a.prjFtpInfo))
    return ShowArgumentError("NewFile1", arguments);
  if (!ReadServerArgument(arguments[2], a.tmpFtpInfo))
    return ShowArgumentError("NewFile2", arguments);
  if (!ReadServerArgument(arguments[3], prjInfo))
    return ShowArgumentError("NewFile3", arguments);
  a.project = ReadFileServer(a.prjFtpInfo);
  a.templates = ReadFileServer(a.tmpFtpInfo);
  ReadSpecialty(arguments[4], a);
  if (!ReadRecordArgument(arguments[5], a.dirInfo))
    return ShowArgumentError("NewFile5", arguments);
  std::string folder = PageFolderOrBox(m_app, "NewFile5", arguments, a.project.info.strBucketName,
                                       GetJsonString(a.dirInfo, "DisplayPath"));
  if (folder.empty() || !EnsureFolderOrBox(m_app, folder))
    return false;
  if (IsMissingServerText(arguments[6].as_string()))
    return ShowArgumentError("NewFile0", arguments);
  if (!ReadNewFileInfo(arguments[8], a))
    return ShowArgumentError("NewFile6", arguments);

  const std::string newPath = NewPathOf(folder, a.strFileName, a.tmpl.strFileName);
  if (FileExists(newPath)) {
    ShowFileBox(m_app, platform::text::format(kFileExistsFormat, newPath.c_str()));
    return true;
  }
  std::string templateFolder;
  if (!a.tmpl.strDisplayPath.empty()) {
    templateFolder = PageFolderOrBox(m_app, "NewFile6", arguments, a.templates.info.strBucketName,
                                     a.tmpl.strDisplayPath);
    if (templateFolder.empty() || !EnsureFolderOrBox(m_app, templateFolder))
      return false;
  } else {
    templateFolder = (platform::fs::temp_folder() / kViewFolderName).string();
    std::error_code ignored;  // a folder that cannot be made fails the download instead
    std::filesystem::create_directories(templateFolder, ignored);
  }
  const std::string templatePath = JoinPath(templateFolder, a.tmpl.strFileName);
  if (!FileExists(templatePath) || a.tmpl.strServerTime > GetFileModifyTime(templatePath)) {
    MakeWritable(templatePath);
    // The template store is the one TmpFTPInfo describes, its transfer type included.
    CFileClient client(m_app.m_hMainWnd);
    client.SetServerFromFileInfo(a.templates.info);
    if (client.DownloadFile(a.tmpl.strFTPPath, templatePath, a.tmpl.strServerTime) != 1)
      return true;
  }
  if (!platform::fs::copy_file(templatePath, newPath, false).ok()) {
    ShowFileBox(m_app, platform::text::format(kCreateFileFailedFormat, newPath.c_str()));
    return true;
  }
  ExecuteJavaScriptInContext(kImportFileCallback);

  PageRequest request;
  SetDocument(request, newPath, a.strFileName, 0, GetJsonInt(a.dirInfo, "Id"),
              GetJsonInt(a.dirInfo, "PMId"));
  if (const web::CallContext* context = web::current_call_context())
    request.Set(&CAtelionApp::m_nScriptFrameId, context->frame_id);
  // The main frame answers every document request 0; the opening tells its own failures.
  // The pump always gives 0.
  (void)SendPageRequest(m_app, WM_CLIENT_COMMAND, CLCMD_VIEW_CURFILE, std::move(request));
  (void)PumpMessages();
  m_app.m_MonitoredFiles.AddMonitoredFile(NewFileRecord(m_app, a, newPath));
  return true;
}

}  // namespace fileext

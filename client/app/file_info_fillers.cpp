/*
 * Turns page JSON into cloud file records. Three of the fillers are thin wrappers that pass a form
 * to one shared routine, which settles the name and the folder before it writes to the record, so
 * a refusal changes nothing in it. The download filler goes its own way: it writes at once,
 * touches no local folder and takes the name from the remote path if need be. Edit times pass
 * through one normaliser, so that records hold them in one shape.
 */
#include "client/app/file_info_fillers.h"

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/oss_file_info.h"
#include "client/transfer/server_descriptor.h"
#include "common/json/json_text.h"
#include "platform/ui/users/message_box.h"

namespace {

// Selects which JSON members count and which record fields are written; the steps common to the
// three forms stay in one place.
enum class Form { kPlain, kStandard, kReference };

// Works in two halves: checks that may return false, then plain assignments. `strGivenFolder`
// matters to the reference form alone; the other callers pass it empty.
bool Fill(Form form, const Json::Value& serverInfo, const Json::Value& fileObject,
          const std::string& strEngineService, const std::string& strGivenFolder,
          OSSFileInfo& info) {
  // The name becomes the last part of a local path (and of a program's document).
  const std::string fileName = GetJsonString(fileObject, "FileName");
  // Checked before the join below, because joining a path with an absolute name drops the folder
  // in front of it.
  if (!LocalName::IsValid(fileName))
    return false;

  const ServerDescriptor server = ReadServerDescriptor(serverInfo);
  std::string folder = strGivenFolder;
  // A reference with a given folder skips this block, so that folder is neither derived from
  // DisplayPath nor created here.
  if (form != Form::kReference || folder.empty()) {
    folder =
        TheApp().GetLocalFolderPath(server.strBucketName, GetJsonString(fileObject, "DisplayPath"));
    if (folder.empty())
      return false;
    std::string message;
    // An empty message means a silent failure: the caller gets false and the user sees no box.
    if (!EnsureFolderExists(folder, message)) {
      if (!message.empty())
        platform::ui::app_message_box(message, platform::ui::MB_OK);
      return false;
    }
  }

  // Nothing from here on can return false. A step that may fail belongs above this line, or a
  // refused file would leave a half-filled record.
  SetRecordServer(server, info);
  info.m_nFileVer = form == Form::kStandard ? 0 : GetJsonInt(fileObject, "NewVer");
  info.m_nDirId = GetJsonInt(fileObject, "DirId");
  info.m_nPrjId = form == Form::kStandard ? 0 : GetJsonInt(fileObject, "PMId");
  info.m_nFileId = GetJsonInt(fileObject, "Id");
  info.m_bModified = 0;
  info.m_strEditTime = NormaliseEditTime(
      GetJsonString(fileObject, form == Form::kReference ? "FileVerReleaseTime" : "LastEditTime"));
  info.m_strEngineService = strEngineService;
  info.m_strLocalPath = (std::filesystem::path(folder) / fileName).string();
  info.m_strRemotePath = GetJsonString(fileObject, "FTPPath");
  info.m_strFileName = fileName;
  // The flag is stored inverted: IsNeedSetReadOnly 0 gives '1' and 1 gives '0'. Fields of the
  // other branch are not cleared, so a reused record keeps its earlier values there.
  if (form == Form::kReference) {
    // One character assigned as such: GCC warns falsely (-Wrestrict) on a literal here.
    info.m_strMakeReadOnly.assign(1, GetJsonInt(fileObject, "IsNeedSetReadOnly") == 0 ? '1' : '0');
  } else {
    info.m_strOwnerUserId =
        form == Form::kStandard ? std::string() : GetJsonString(fileObject, "OwnerUserId");
    info.m_strLocalFolder = folder;
  }
  return true;
}

}  // namespace

FileServerInfo ReadFileServerInfo(const Json::Value& serverInfo,
                                  const std::string& strEngineService) {
  return DecodedServer(ReadServerDescriptor(serverInfo), strEngineService);
}

platform::text::Base64Text GetJsonBase64Text(const Json::Value& jsonValue,
                                             const std::string& strKey) {
  return platform::text::Base64Text(GetJsonString(jsonValue, strKey));
}

// Works on its own copy of the text. "2026-12-15T10:20:30.123" becomes "2026-12-15 10:20:30"; text
// without a 'T' or a dot comes back unchanged, and so does empty text.
std::string NormaliseEditTime(std::string text) {
  for (char& c : text) {
    if (c == 'T')
      c = ' ';
  }
  size_t dot = text.find('.');
  if (dot != std::string::npos)
    text.erase(dot);
  return text;
}

bool FillFileInfoFromJson(const Json::Value& serverInfo, const Json::Value& fileObject,
                          const std::string& strEngineService, OSSFileInfo& info) {
  return Fill(Form::kPlain, serverInfo, fileObject, strEngineService, std::string(), info);
}

bool FillFileInfo(const Json::Value& clientParam, const Json::Value& serverInfo,
                  const Json::Value& fileObject, OSSFileInfo& info) {
  return FillFileInfoFromJson(serverInfo, fileObject, GetJsonString(clientParam, "EngineService"),
                              info);
}

bool FillStandardFileInfo(const Json::Value& serverInfo, const Json::Value& fileObject,
                          const std::string& strEngineService, OSSFileInfo& info) {
  return Fill(Form::kStandard, serverInfo, fileObject, strEngineService, std::string(), info);
}

bool FillReferenceFileInfo(const Json::Value& serverInfo, const Json::Value& fileObject,
                           const std::string& strEngineService, const std::string& strLocalFolder,
                           OSSFileInfo& info) {
  return Fill(Form::kReference, serverInfo, fileObject, strEngineService, strLocalFolder, info);
}

bool FillDownloadFileInfo(const Json::Value& clientParam, const Json::Value& serverInfo,
                          const Json::Value& fileObject, OSSFileInfo& info) {
  SetRecordServer(ReadServerDescriptor(serverInfo), info);
  info.m_bModified = 0;
  info.m_strEngineService = GetJsonString(clientParam, "EngineService");
  info.m_strRemotePath = GetJsonString(fileObject, "FTPPath");
  std::string name = GetJsonString(fileObject, "FileName");
  if (name.empty()) {
    // For "/a/b/c.dwg" the last slash is at 4, so the name starts at 5: "c.dwg". A path without a
    // slash is the name itself.
    size_t slash = info.m_strRemotePath.rfind('/');
    name =
        slash == std::string::npos ? info.m_strRemotePath : info.m_strRemotePath.substr(slash + 1);
  }
  info.m_strFileName = name;
  // Holds the page's directory name in this form, whereas the folder monitor uses the same field
  // as its list key.
  info.m_strWatchPath = GetJsonString(fileObject, "DirName");
  return true;
}

// FileV8Handler: the local copies of a cloud folder in the shell, on the clipboard, their
// attribute and their names.
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/shell_open.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileops/file_client.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "client/webapi/json_text.h"
#include "platform/fs/file_ops.h"
#include "platform/win/clipboard.h"

namespace fileext {
namespace {

namespace web = platform::web;
namespace win = platform::win;

constexpr int kPasteDone = 1;
constexpr int kPasteNothing = 3;
constexpr size_t kPasteExArguments = 4;

// ServerInfo and a record argument; the box with `name` when either holds no value.
bool ReadFolderArguments(const FileV8Handler::Args& arguments, const char* name,
                         Json::Value& serverInfo, Json::Value& record) {
  if (!ReadServerArgument(arguments[0], serverInfo) || !ReadRecordArgument(arguments[1], record))
    return ShowArgumentError(name, arguments);
  return true;
}

std::string FolderOf(CAtelionApp& app, const Json::Value& serverInfo, const Json::Value& record) {
  return app.GetLocalFolderPath(GetJsonString(serverInfo, "FileBucketCHName"),
                                GetJsonString(record, "DisplayPath"));
}

// The paths of the "|"-separated names in `folder`; false when a name is no plain name
// (a "..\" would reach outside the folder).
bool PathsOfNames(const std::string& folder, const std::string& names,
                  std::vector<std::string>& paths) {
  std::vector<std::string> parts;
  (void)SplitText(names, "|", parts);  // the parts carry their count
  for (const std::string& name : parts) {
    if (!LocalName::IsValid(name))
      return false;
    paths.push_back(JoinPath(folder, name));
  }
  return true;
}

// The extension of a name from its last "."; "" for a name without one.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

bool FileV8Handler::HandleLocationFolder(const Args& arguments) {
  Json::Value serverInfo, dirInfo;
  if (!ReadFolderArguments(arguments, "LocationFolder", serverInfo, dirInfo))
    return false;
  std::string folder = FolderOf(m_app, serverInfo, dirInfo);
  if (folder.empty() || !EnsureFolderOrBox(m_app, folder))
    return false;
  // A folder nothing could show is told, and the call fails.
  return ShellOpenOrTell({"", folder, "", "", win::SW_SHOW}, m_app.m_hMainWnd);
}

bool FileV8Handler::HandleDeleteFile(const Args& arguments) {
  Json::Value serverInfo, dirInfo;
  if (!ReadFolderArguments(arguments, "DeleteFile", serverInfo, dirInfo))
    return false;
  const std::string folder = FolderOf(m_app, serverInfo, dirInfo);
  std::vector<std::string> paths;
  if (folder.empty() || !PathsOfNames(folder, arguments[2].as_string(), paths))
    return false;
  if (!paths.empty() && CFileClient(m_app.m_hMainWnd).DeleteFiles(paths) == 1)
    ExecuteJavaScriptInContext(kImportFileCallback);
  return true;
}

bool FileV8Handler::HandleCopyFile(const Args& arguments) {
  Json::Value serverInfo, dirInfo;
  if (!ReadFolderArguments(arguments, "CopyFile", serverInfo, dirInfo))
    return false;
  const std::string folder = FolderOf(m_app, serverInfo, dirInfo);
  std::vector<std::string> paths;
  if (folder.empty() || !PathsOfNames(folder, arguments[2].as_string(), paths))
    return false;
  // A clipboard held by another program keeps what it has: a paste would take that.
  if (!paths.empty() && !SetClipboardFiles(paths))
    ShowFileBox(m_app, kCopyFailedText);
  return true;
}

bool FileV8Handler::HandlePasteFile(const Args& arguments) {
  Json::Value serverInfo, dirInfo, allowed;
  if (!ReadFolderArguments(arguments, "PasteFile", serverInfo, dirInfo))
    return false;
  std::string folder = FolderOf(m_app, serverInfo, dirInfo);
  if (folder.empty())
    return false;
  folder += "/";
  if (!EnsureFolderOrBox(m_app, folder))
    return false;
  if (!ReadServerArgument(arguments[2], allowed))
    return ShowArgumentError("PasteFile", arguments);
  m_app.m_strAllowFiles = GetJsonString(allowed, "AllowFiles");
  const bool bCut = arguments.size() == kPasteExArguments && BoolArgument(arguments[3]);
  const int result = CFileClient(m_app.m_hMainWnd).PasteFiles(folder, m_app.m_strAllowFiles, bCut);
  if (result == kPasteDone) {
    ExecuteJavaScriptInContext(kImportFileCallback);
    return true;
  }
  if (result == kPasteNothing)
    ShowFileBox(m_app, kPasteFailedText);
  return false;
}

bool FileV8Handler::HandleCheckHasCopyFile(web::Value* retval) {
  bool bHasFiles = false;
  auto clipboard = win::Clipboard::open(win::kNoWindow);
  if (clipboard.ok()) {
    if (std::optional<std::string> drop = clipboard.value().get_data(win::CF_HDROP)) {
      auto files = win::drag_query_files(*drop);
      bHasFiles = files.ok() && !files.value().empty();
    }
    // Nothing was written: a failed close loses nothing.
    (void)clipboard.value().close();
  }
  *retval = web::Value::string(bHasFiles ? "true" : "false");
  return true;
}

bool FileV8Handler::HandleSetFileReadOrWrite(const Args& arguments) {
  Json::Value serverInfo, fileInfo;
  if (!ReadFolderArguments(arguments, "OpenFile", serverInfo, fileInfo))
    return false;
  const int nReadOnly = IntArgument(arguments[2]);
  const std::string folder = FolderOf(m_app, serverInfo, fileInfo);
  const std::string fileName = GetJsonString(fileInfo, "FileName");
  if (folder.empty() || !LocalName::IsValid(fileName))
    return false;
  const std::string path = JoinPath(folder, fileName);
  if (FileExists(path)) {
    m_app.m_MonitoredFiles.RemoveMonitoredFile(RelativePathOf(m_app, path));
    // The page's flag reads inverted: nonzero makes the copy writable.
    SetReadOnlyOrBox(m_app, path, nReadOnly == 0);
  }
  return true;
}

bool FileV8Handler::HandleFileRename(const Args& arguments) {
  Json::Value serverInfo, fileInfo;
  if (!ReadFolderArguments(arguments, "FileRename", serverInfo, fileInfo))
    return false;
  const std::string folder = FolderOf(m_app, serverInfo, fileInfo);
  const std::string fileName = GetJsonString(fileInfo, "FileName");
  std::string newName = arguments[2].as_string();
  if (folder.empty() || !LocalName::IsValid(fileName) || !LocalName::IsValid(newName))
    return false;
  if (newName.find('.') == std::string::npos)
    newName += ExtensionOf(fileName);
  const std::string oldPath = JoinPath(folder, fileName);
  if (!FileExists(oldPath))
    return true;
  m_app.m_MonitoredFiles.RemoveMonitoredFile(RelativePathOf(m_app, oldPath));
  // Never over another file of that name.
  return platform::fs::move_file(oldPath, JoinPath(folder, newName)).ok();
}

}  // namespace fileext

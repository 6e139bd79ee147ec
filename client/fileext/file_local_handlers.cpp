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
#include "common/json/json_text.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/win_error.h"
#include "platform/text/format.h"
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

// The paths of the "|"-separated names in `folder`; false after the argument box with
// `function` when a name is no plain name (a "..\" would reach outside the folder).
bool PathsOfNames(const char* function, const FileV8Handler::Args& arguments,
                  const std::string& folder, std::vector<std::string>& paths) {
  std::vector<std::string> parts;
  (void)SplitText(arguments[2].as_string(), "|", parts);  // the parts carry their count
  for (const std::string& name : parts) {
    if (!LocalName::IsValid(name))
      return ShowArgumentError(function, arguments);
    paths.push_back(JoinPath(folder, name));
  }
  return true;
}

// A rename that did not happen, told with its reason.
void TellRenameFailure(const CAtelionApp& app, const std::string& folder,
                       const std::string& oldName, const std::string& newName,
                       const platform::Error& error) {
  std::string text;
  if (error.code == platform::fs::ERROR_ACCESS_DENIED ||
      error.code == platform::fs::ERROR_WRITE_PROTECT)
    text = platform::text::format(kFolderNotWritableFormat, folder.c_str(), oldName.c_str());
  else if (error.code == platform::fs::ERROR_ALREADY_EXISTS ||
           error.code == platform::fs::ERROR_FILE_EXISTS)
    text = platform::text::format(kRenameTargetExistsFormat, newName.c_str(), oldName.c_str());
  else
    text = platform::text::format(kRenameFailedFormat, oldName.c_str(), error.message.c_str());
  ShowFileBox(app, text);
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
  std::string folder = PageFolderOrBox(m_app, "LocationFolder", arguments, serverInfo, dirInfo);
  if (folder.empty() || !EnsureFolderOrBox(m_app, folder))
    return false;
  // A folder nothing could show is told, and the call fails.
  return ShellOpenOrTell({"", folder, "", "", win::SW_SHOW}, m_app.m_hMainWnd);
}

bool FileV8Handler::HandleDeleteFile(const Args& arguments) {
  Json::Value serverInfo, dirInfo;
  if (!ReadFolderArguments(arguments, "DeleteFile", serverInfo, dirInfo))
    return false;
  const std::string folder = PageFolderOrBox(m_app, "DeleteFile", arguments, serverInfo, dirInfo);
  std::vector<std::string> paths;
  if (folder.empty() || !PathsOfNames("DeleteFile", arguments, folder, paths))
    return false;
  if (!paths.empty() && CFileClient(m_app.m_hMainWnd).DeleteFiles(paths) == 1)
    ExecuteJavaScriptInContext(kImportFileCallback);
  return true;
}

bool FileV8Handler::HandleCopyFile(const Args& arguments) {
  Json::Value serverInfo, dirInfo;
  if (!ReadFolderArguments(arguments, "CopyFile", serverInfo, dirInfo))
    return false;
  const std::string folder = PageFolderOrBox(m_app, "CopyFile", arguments, serverInfo, dirInfo);
  std::vector<std::string> paths;
  if (folder.empty() || !PathsOfNames("CopyFile", arguments, folder, paths))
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
  std::string folder = PageFolderOrBox(m_app, "PasteFile", arguments, serverInfo, dirInfo);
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
  const std::string folder = PageFolderOrBox(m_app, "OpenFile", arguments, serverInfo, fileInfo);
  if (folder.empty())
    return false;
  const std::string fileName = GetJsonString(fileInfo, "FileName");
  if (!LocalName::IsValid(fileName))
    return ShowArgumentError("OpenFile", arguments);
  const std::string path = JoinPath(folder, fileName);
  if (IsLinkWithBox(m_app, path))
    return false;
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
  const std::string folder = PageFolderOrBox(m_app, "FileRename", arguments, serverInfo, fileInfo);
  if (folder.empty())
    return false;
  const std::string fileName = GetJsonString(fileInfo, "FileName");
  std::string newName = arguments[2].as_string();
  if (!LocalName::IsValid(fileName) || !LocalName::IsValid(newName))
    return ShowArgumentError("FileRename", arguments);
  if (newName.find('.') == std::string::npos)
    newName += ExtensionOf(fileName);
  const std::string oldPath = JoinPath(folder, fileName);
  if (!FileExists(oldPath))
    return true;
  m_app.m_MonitoredFiles.RemoveMonitoredFile(RelativePathOf(m_app, oldPath));
  // Never over another file of that name. A link is renamed itself, never what it leads to.
  const platform::Result<void> moved = platform::fs::move_file(oldPath, JoinPath(folder, newName));
  if (!moved.ok())
    TellRenameFailure(m_app, folder, fileName, newName, moved.error());
  return moved.ok();
}

}  // namespace fileext

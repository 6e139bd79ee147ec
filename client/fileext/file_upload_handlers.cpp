// FileV8Handler: files chosen on the disk copied into a cloud folder's local folder and
// uploaded, local copies uploaded again, and a plot or PDF put into a drawing version's
// mark-up folder and announced to the engine service.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/upload_lists.h"
#include "client/fileops/file_client.h"
#include "client/handoff/exchange_rules.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/path_parts.h"
#include "client/sysutil/system_utils.h"
#include "client/webapi/json_http_client.h"
#include "client/webapi/server_urls.h"
#include "common/json/json_text.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"

namespace fileext {
namespace {

namespace ui = platform::ui;

constexpr const char* kUploadFileName = "UploadFiles";
constexpr const char* kUploadNewVerName = "UploadFileNewVer";
constexpr const char* kUploadForDwgName = "UploadFileForDWG";
constexpr const char* kSaveDwgFileInfo = "SaveDwgFileInfo";

// The open-file dialog on the stored filter, the read-only box hidden.
std::optional<std::vector<std::string>> ChooseFiles(const CAtelionApp& app, bool multiple) {
  ui::FileDialogRequest request;
  request.owner = app.m_hMainWnd;
  request.open = true;
  request.filter_text = app.m_strAllowFiles;
  request.flags = ui::OFN_HIDEREADONLY | (multiple ? ui::OFN_ALLOWMULTISELECT : 0u);
  std::optional<std::vector<std::string>> chosen = ui::file_dialog(request);
  if (chosen && chosen->empty())
    return std::nullopt;
  return chosen;
}

bool IsFileAt(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// FileAttrId's leading decimal integer; 0 for none, an empty text or a value that is no
// text.
int LeadingInteger(const platform::web::Value& value) {
  Json::Value holder(Json::objectValue);
  holder["v"] = value.as_string();
  return GetJsonInt(holder, "v");
}

// UploadFileNewVer tests its JSON texts as they arrive: only an empty text or `""`
// (`{}` for a record) is missing; a "null" is replaced afterwards.
bool ReadArrivingArgument(const platform::web::Value& argument, bool record, Json::Value& value) {
  const std::string& arrived = argument.as_string();
  if (record ? IsMissingObjectText(arrived) : IsMissingServerText(arrived))
    return false;
  std::string text = ReplaceJsonNulls(arrived);
  if (record)
    FixJsonArgumentText(text);
  value = ParseArgumentObject(text);
  return true;
}

}  // namespace

bool FileV8Handler::HandleUploadFile(const Args& arguments) {
  Json::Value clientParam, serverInfo, dirInfo, allowed;
  if (!ReadServerArgument(arguments[0], clientParam) ||
      !ReadServerArgument(arguments[1], serverInfo) || !ReadRecordArgument(arguments[2], dirInfo) ||
      !ReadServerArgument(arguments[3], allowed))
    return ShowArgumentError(kUploadFileName, arguments);
  m_app.m_strAllowFiles = GetJsonString(allowed, "AllowFiles");

  const std::optional<std::vector<std::string>> chosen = ChooseFiles(m_app, true);
  if (!chosen)
    return true;
  std::string folder = PageFolderOrBox(m_app, kUploadFileName, arguments, serverInfo, dirInfo);
  if (folder.empty())
    return false;
  const int fileAttrId = arguments[4].as_string().empty() ? 0 : LeadingInteger(arguments[4]);
  const std::string remoteFolder = GetJsonString(dirInfo, "FTPPath");
  const int dirId = GetJsonInt(dirInfo, "Id");

  UploadLists lists;
  for (const std::string& path : *chosen) {
    // The copy keeps the source's attributes: a read-only copy could not be edited.
    MakeWritable(path);
    lists.Add(path, remoteFolder + "/" + GetFileNameOfPath(path), dirId, 1);
  }
  CFileClient client(m_app.m_hMainWnd);
  client.SetServerInfo(clientParam, serverInfo, dirInfo, allowed);
  std::vector<std::string> copies = lists.localPaths;
  if (client.ImportFiles(copies, folder) != 1)
    return true;
  lists.KeepImported(copies);
  if (lists.UploadWith(client, fileAttrId, 1) == 1)
    ExecuteJavaScriptInContext(kImportFileCallback);
  return true;
}

bool FileV8Handler::HandleUploadFileNewVer(const Args& arguments) {
  Json::Value clientParam, serverInfo, dirInfo;
  if (!ReadArrivingArgument(arguments[0], false, clientParam) ||
      !ReadArrivingArgument(arguments[1], false, serverInfo) ||
      !ReadArrivingArgument(arguments[2], true, dirInfo))
    return ShowArgumentError(kUploadNewVerName, arguments);
  const std::string folder =
      PageFolderOrBox(m_app, kUploadNewVerName, arguments, serverInfo, dirInfo);
  if (folder.empty())
    return false;
  std::vector<std::string> names;
  (void)SplitText(arguments[3].as_string(), "|", names);  // the names carry their count
  // Every name is joined to the folder: one that is no plain name would reach outside it.
  for (const std::string& name : names)
    if (!LocalName::IsValid(name))
      return ShowArgumentError(kUploadNewVerName, arguments);

  const std::string remoteFolder = GetJsonString(dirInfo, "FTPPath");
  const int dirId = GetJsonInt(dirInfo, "Id");
  UploadLists lists;
  for (const std::string& name : names) {
    const std::string path = JoinPath(folder, name);
    if (!IsFileAt(path))
      continue;
    lists.Add(path, remoteFolder + "/" + name, dirId, 1);
    // Changes of a modified copy with references go up with the pending sync only.
    std::string xref;
    // The text tells: it stays empty for a copy that is not queued or not modified.
    (void)m_app.m_MonitoredFiles.IsFileQueued(RelativePathOf(m_app, path), xref);
    lists.xrefTexts.back() = xref;
    if (!xref.empty()) {
      ShowFileBox(m_app, platform::text::format(kQueuedFileFormat, name.c_str()));
      return true;
    }
  }
  if (lists.localPaths.empty())
    return true;
  CFileClient client(m_app.m_hMainWnd);
  client.SetServerInfo(clientParam, serverInfo, dirInfo, Json::Value());
  if (lists.UploadWith(client, 0, 1) == 1)
    ExecuteJavaScriptInContext(kImportFileCallback);
  return true;
}

bool FileV8Handler::HandleUploadFileForDWG(const Args& arguments) {
  Json::Value clientParam, serverInfo, dirInfo, allowed;
  std::string dirText = ReplaceJsonNulls(arguments[2].as_string());
  if (!ReadServerArgument(arguments[0], clientParam) ||
      !ReadServerArgument(arguments[1], serverInfo) || IsMissingObjectText(dirText) ||
      !ReadServerArgument(arguments[3], allowed))
    return ShowArgumentError(kUploadForDwgName, arguments);
  dirInfo = ParseArgumentObject(dirText);
  m_app.m_strAllowFiles = GetJsonString(allowed, "AllowFiles");
  const Json::Value fileVer = ParseArgumentObject(ReplaceJsonNulls(arguments[4].as_string()));
  const std::string dwgType = arguments[5].as_string();
  const std::string dwgPrintId = arguments[6].as_string();

  const std::optional<std::vector<std::string>> chosen = ChooseFiles(m_app, false);
  if (!chosen)
    return true;
  const std::string& path = chosen->front();
  const std::string fileName = GetFileNameOfPath(path);
  const std::string markupPath =
      BuildMarkupRemotePath(GetJsonString(fileVer, "FTPPath"), fileName,
                            GetJsonInt(fileVer, "FileId"), GetJsonInt(fileVer, "NewVer"));
  UploadLists lists;
  lists.Add(path, markupPath, GetJsonInt(dirInfo, "Id"), 0);
  CFileClient client(m_app.m_hMainWnd);
  client.SetServerInfo(clientParam, serverInfo, dirInfo, allowed);
  if (lists.UploadWith(client, 0, 0) != 1)
    return true;

  // Without an engine address the operation's name alone is no address to post to.
  const std::string engine = GetJsonString(clientParam, "EngineService");
  const std::string url = engine.empty() ? std::string() : BuildEngineUrl(kSaveDwgFileInfo, engine);
  if (url.empty()) {
    ShowFileBox(m_app, kEngineAddressErrorText);
    return false;
  }
  const SessionValues session = m_app.Session();
  CJsonHttpClient http;
  http.AddJsonString("SessionKey", session.m_strSessionKey);
  http.AddJsonString("CurUserId", session.m_strUserId);
  http.AddJsonString("FTPPath", markupPath);
  http.AddJsonString("FileName", fileName);
  http.AddJsonString("DwgPrintRelateId", dwgPrintId);
  http.AddJsonString("FileType", dwgType);
  std::string message;
  if (http.PostJson(url, message) == kHttpStatusOk) {
    ExecuteJavaScriptInContext(kImportFileCallback);
    ShowFileBox(m_app, kUploadDoneText);
  } else {
    ShowFileBox(m_app, message);
  }
  return true;
}

}  // namespace fileext

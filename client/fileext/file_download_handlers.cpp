// FileV8Handler: the newest versions, fonts and plot styles, the references of a
// drawing, downloads into a folder the user picks, and an address opened in CAD.
#include <algorithm>
#include <optional>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/app/shell_open.h"
#include "client/download/progress_dlg.h"
#include "client/exchange/document_opening.h"
#include "client/exchange/drawing_exchange.h"
#include "client/fileext/copy_refresh.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileops/file_client.h"
#include "client/handoff/cad_plugins.h"
#include "client/handoff/cad_windows.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "common/json/json_text.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"

namespace fileext {
namespace {

namespace ui = platform::ui;

constexpr int kNewVerFiles = 0;
constexpr int kNewVerFonts = 1;
constexpr int kNewVerStyles = 2;
constexpr int kDownloadInFlow = 1;
constexpr int kDownloadAndBind = 2;
constexpr int kCollectFuncType = 1;
constexpr int kNoId = -1;
constexpr const char* kNewVerName = "GetFileNewVerOnFile";
constexpr const char* kXrefName = "GetXrefFiles";
constexpr const char* kDownloadName = "DownSomeFiles";
constexpr const char* kUrlOpenName = "DownloadHttpFileAndOpen";

struct ListArguments {
  Json::Value clientParam, serverInfo, files;
};

// ClientParam, ServerInfo and a non-empty FileInfo list; the box with `name` otherwise.
bool ReadListArguments(const FileV8Handler::Args& arguments, const char* name, ListArguments& out) {
  if (!ReadServerArgument(arguments[0], out.clientParam) ||
      !ReadServerArgument(arguments[1], out.serverInfo))
    return ShowArgumentError(name, arguments);
  std::string files = arguments[2].as_string();
  FixJsonArgumentText(files);
  if (!ParseNonEmptyArray(files, out.files))
    return ShowArgumentError(name, arguments);
  return true;
}

// False (after the box) when nothing could show the folder.
bool ShellOpenFolder(const CAtelionApp& app, const std::string& folder) {
  return ShellOpenOrTell({"", folder, "", "", platform::win::SW_SHOW}, app.m_hMainWnd);
}

// The work-folder copies of the listed files that are missing or stale: nullopt when a
// fill failed (false for the handler) or a copy in use ended the handler (true).
struct StaleList {
  std::vector<OSSFileInfo> files;
  std::string firstFolder;
};
std::optional<StaleList> CollectStale(CAtelionApp& app, const char* name,
                                      const FileV8Handler::Args& arguments, const ListArguments& a,
                                      bool& result) {
  StaleList list;
  for (const Json::Value& element : a.files) {
    OSSFileInfo record;
    if (!FillPageFile(name, arguments, a.clientParam, a.serverInfo, element, record)) {
      result = false;
      return std::nullopt;
    }
    if (list.firstFolder.empty())
      list.firstFolder = record.m_strLocalFolder;
    // Changes not synchronised yet are never downloaded over; a missing copy always is.
    if (!CopyNeedsRefresh(app, record))
      continue;
    if (FileExists(record.m_strLocalPath)) {
      MakeWritable(record.m_strLocalPath);
      if (IsInUseWithBox(app, record.m_strLocalPath, record.m_strFileName)) {
        result = true;
        return std::nullopt;
      }
    }
    record.m_bNeedDownload = 1;
    list.files.push_back(std::move(record));
  }
  return list;
}

}  // namespace

bool FileV8Handler::HandleGetFileNewVer(const Args& arguments, int mode) {
  if (mode != kNewVerFiles && GetCadCommandWindow() != platform::win::kNoWindow) {
    ShowFileBox(m_app, kCloseAutoCadText);
    return true;
  }
  ListArguments a;
  if (!ReadListArguments(arguments, kNewVerName, a))
    return false;
  bool result = true;
  std::optional<StaleList> stale = CollectStale(m_app, kNewVerName, arguments, a, result);
  if (!stale)
    return result;
  if (!stale->firstFolder.empty()) {
    if (mode == kNewVerFonts)
      AddAcadProfilePath(stale->firstFolder, "ACAD");
    else if (mode == kNewVerStyles)
      AddAcadProfilePath(stale->firstFolder, "PrinterStyleSheetDir");
  }
  if (stale->files.empty()) {
    ShowFileBox(m_app, kNothingToDownloadText);
    return true;
  }
  if (DownloadMarkedCopies(m_app, stale->files) == 1)
    ExecuteJavaScriptInContext(kImportFileCallback);
  return true;
}

bool FileV8Handler::HandleGetXrefFiles(const Args& arguments) {
  ListArguments a;
  if (!ReadListArguments(arguments, kXrefName, a))
    return false;
  bool result = true;
  std::optional<StaleList> stale = CollectStale(m_app, kXrefName, arguments, a, result);
  if (!stale)
    return result;
  if (!stale->files.empty())
    // A failed download shows its own box; the page asks again.
    (void)DownloadMarkedCopies(m_app, stale->files);
  return true;
}

bool FileV8Handler::HandleDownloadFile(const Args& arguments, int mode) {
  if (mode == kDownloadAndBind && GetCadCommandWindow() == platform::win::kNoWindow) {
    if (ShowFileBox(m_app, kStartAutoCadQuestion, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES)
      StartAutoCAD();
    return true;
  }
  ListArguments a;
  if (!ReadListArguments(arguments, kDownloadName, a))
    return false;
  const std::optional<std::string> chosen =
      ui::folder_dialog(m_app.m_hMainWnd, kChooseTargetFolderTitle);
  if (!chosen)
    return false;
  const std::string engine = GetJsonString(a.clientParam, "EngineService");

  std::vector<OSSFileInfo> list;
  std::string lastTarget;
  for (const Json::Value& element : a.files) {
    OSSFileInfo record;
    std::string target;
    bool bDownload = true;
    if (mode == kDownloadInFlow) {
      (void)FillDownloadFileInfo(a.clientParam, a.serverInfo, element, record);  // always true
      // Both come from the page and make the target's path below the chosen folder.
      if (!LocalName::IsValidFolderPath(record.m_strWatchPath) ||
          !LocalName::IsValid(record.m_strFileName))
        return ShowArgumentError(kDownloadName, arguments);
      // The page's levels may be "\"-separated, as Windows writes them.
      std::string dirName = record.m_strWatchPath;
      std::replace(dirName.begin(), dirName.end(), '\\', '/');
      std::string folder = JoinPath(*chosen, dirName);
      if (!EnsureFolderOrBox(m_app, folder))
        return false;
      target = JoinPath(folder, record.m_strFileName);
    } else {
      if (!FillPageFile(kDownloadName, arguments, a.clientParam, a.serverInfo, element, record))
        return false;
      target = JoinPath(*chosen, record.m_strFileName);
      if (FileExists(target)) {
        const int answer = ShowFileBox(
            m_app, platform::text::format(kOverwriteQuestionFormat, record.m_strFileName.c_str()),
            ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
        if (answer == ui::IDCANCEL)
          return false;
        bDownload = answer == ui::IDYES;
      }
    }
    record.m_strLocalPath = target;
    lastTarget = target;
    if (FileExists(target)) {
      MakeWritable(target);
      if (IsInUseWithBox(m_app, target, record.m_strFileName))
        return true;
    }
    if (bDownload) {
      record.m_bNeedDownload = 1;
      list.push_back(record);
    }
    // What it found is in the list; its failures have had their boxes.
    (void)CollectReferencedFiles(record.m_nFileId, record.m_nFileVer, engine,
                                 GetJsonString(element, "DisplayPath"), kCollectFuncType, list,
                                 *chosen, a.serverInfo);
  }
  if (!list.empty()) {
    CFileClient client(m_app.m_hMainWnd);
    if (client.DownloadFiles(list) != 1)
      return true;
  }
  if (mode == kDownloadAndBind && !lastTarget.empty()) {
    // Only what this download wrote may go after the binding.
    std::vector<std::string> downloaded;
    for (const OSSFileInfo& fetched : list)
      downloaded.push_back(fetched.m_strLocalPath);
    (void)BindXrefsInCad(lastTarget, downloaded);  // always 1
  }
  return ShellOpenFolder(m_app, *chosen);
}

bool FileV8Handler::HandleDownloadHttpFileAndOpen(const Args& arguments) {
  const std::string& url = arguments[0].as_string();
  if (IsMissingServerText(url))
    return ShowArgumentError(kUrlOpenName, arguments);
  CProgressDlg dialog(m_app.m_hMainWnd);
  dialog.SetServer(HttpAddressServer());
  std::string local;
  // A program or script from an address is kept where it arrived, never started, as the
  // page's own downloads are.
  if (dialog.DownloadUrl(url, local) == 1 && !platform::shell::is_dangerous_type(local))
    // False only after the question for the program's path.
    (void)OpenFileInCad(local, kNoId, kNoId, kNoId);
  return true;
}

}  // namespace fileext

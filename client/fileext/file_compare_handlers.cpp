// FileV8Handler: FileCompare (two drawings fetched into fresh temporary files and sent to
// AutoCAD as a compare) and EditDwgTQ (a list of drawings brought into the work folder,
// only the missing or stale ones fetched, then handed to the title-block tool).
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/exchange/document_opening.h"
#include "client/fileext/copy_refresh.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/program_check.h"
#include "client/fileops/file_client.h"
#include "common/handoff/codes.h"

namespace fileext {
namespace {

constexpr const char* kFileCompareName = "FileCompare";
constexpr const char* kEditDwgTQName = "EditDwgTQ";

// The record's copy goes to a fresh compare path of its version; false (after the
// in-use box) when a file there is in use.
bool ToComparePath(CAtelionApp& app, OSSFileInfo& record) {
  record.m_strLocalPath = app.GetDiffTempPath(record.m_nFileVer);
  record.m_bNeedDownload = 1;
  if (!FileExists(record.m_strLocalPath))
    return true;
  MakeWritable(record.m_strLocalPath);
  return !IsInUseWithBox(app, record.m_strLocalPath, record.m_strFileName);
}

}  // namespace

bool FileV8Handler::HandleFileCompare(const Args& arguments) {
  if (!AutoCadRunsOrAsk(m_app))
    return true;
  Json::Value clientParam, serverInfo;
  if (!ReadServerArgument(arguments[0], clientParam) ||
      !ReadServerArgument(arguments[1], serverInfo))
    return ShowArgumentError(kFileCompareName, arguments);
  const Json::Value file1 = ParseArgumentObject(arguments[2].as_string());
  const Json::Value file2 = ParseArgumentObject(arguments[3].as_string());
  OSSFileInfo first, second;
  if (!FillFileInfo(clientParam, serverInfo, file1, first) ||
      !FillFileInfo(clientParam, serverInfo, file2, second))
    return ShowArgumentError(kFileCompareName, arguments);
  if (!ToComparePath(m_app, first) || !ToComparePath(m_app, second))
    return true;
  const std::vector<OSSFileInfo> list = {first, second};
  CFileClient client(m_app.m_hMainWnd);
  if (client.DownloadFiles(list) == 1)
    // 0 only without AutoCAD's palette, which the question at the start was about.
    (void)CompareDwgInCad(first.m_strLocalPath, second.m_strLocalPath);
  return true;
}

bool FileV8Handler::HandleEditDwgTQ(const Args& arguments) {
  if (!AutoCadRunsOrAsk(m_app))
    return true;
  Json::Value clientParam, serverInfo;
  if (!ReadServerArgument(arguments[0], clientParam) ||
      !ReadServerArgument(arguments[1], serverInfo))
    return ShowArgumentError(kEditDwgTQName, arguments);
  const std::string filesText = ReplaceJsonNulls(arguments[2].as_string());
  if (IsMissingServerText(filesText))
    return ShowArgumentError(kEditDwgTQName, arguments);
  const Json::Value files = ParseArgumentArray(filesText);

  std::vector<OSSFileInfo> list;
  bool anyMarked = false;
  for (const Json::Value& element : files) {
    OSSFileInfo record;
    if (!FillPageFile(kEditDwgTQName, arguments, clientParam, serverInfo, element, record))
      return false;
    if (CopyNeedsRefresh(m_app, record)) {
      record.m_bNeedDownload = 1;
      anyMarked = true;
      if (FileExists(record.m_strLocalPath)) {
        MakeWritable(record.m_strLocalPath);
        if (IsInUseWithBox(m_app, record.m_strLocalPath, record.m_strFileName))
          return true;
      }
    }
    list.push_back(std::move(record));
  }
  if (list.empty()) {
    ShowFileBox(m_app, kNothingToDownloadText);
    return true;
  }
  if (anyMarked && DownloadMarkedCopies(m_app, list) != 1)
    return true;
  (void)SendToolCommand(WORK_CMD_EDIT_TQ, list);  // false only after a box that told why
  return true;
}

}  // namespace fileext

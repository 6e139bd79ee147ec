/*
 * Turns the page's arguments into JSON values and local paths for the FileClient handlers, and
 * tests and changes the local copies they name. Names from the page are checked before a path is
 * built from them. Helpers that show a box have already told the user why, so their caller only
 * has to stop. The session and the monitored-file list are read from the application at each call.
 */
#include "client/fileext/handler_support.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/file_info_fillers.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/sysutil/system_utils.h"
#include "common/filelock/file_locked.h"
#include "common/json/json_text.h"
#include "platform/fs/attributes.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"

namespace fileext {

bool ReadServerArgument(const platform::web::Value& argument, Json::Value& value) {
  // Nulls go first so that a bare null, which becomes "", is caught by the test for a missing
  // value. On false `value` is left as it was.
  const std::string text = ReplaceJsonNulls(argument.as_string());
  if (IsMissingServerText(text))
    return false;
  value = ParseArgumentObject(text);
  return true;
}

bool ReadRecordArgument(const platform::web::Value& argument, Json::Value& value) {
  std::string text = ReplaceJsonNulls(argument.as_string());
  if (IsMissingObjectText(text))
    return false;
  FixJsonArgumentText(text);
  value = ParseArgumentObject(text);
  return true;
}

bool FillPageFile(const std::string& name, const std::vector<platform::web::Value>& arguments,
                  const Json::Value& clientParam, const Json::Value& serverInfo,
                  const Json::Value& element, OSSFileInfo& record) {
  // Tested before the record is filled, so a refused name leaves `record` untouched. When
  // FillFileInfo itself fails, no box is shown from here.
  if (!LocalPathNamesHold(GetJsonString(serverInfo, "FileBucketCHName"),
                          GetJsonString(element, "DisplayPath"),
                          GetJsonString(element, "FileName")))
    return ShowArgumentError(name, arguments);
  return FillFileInfo(clientParam, serverInfo, element, record);
}

std::string PageFolderOrBox(CAtelionApp& app, const char* name,
                            const std::vector<platform::web::Value>& arguments,
                            const Json::Value& serverInfo, const Json::Value& record) {
  return PageFolderOrBox(app, name, arguments, GetJsonString(serverInfo, "FileBucketCHName"),
                         GetJsonString(record, "DisplayPath"));
}

std::string PageFolderOrBox(CAtelionApp& app, const char* name,
                            const std::vector<platform::web::Value>& arguments,
                            const std::string& bucket, const std::string& displayPath) {
  // Must come before GetLocalFolderPath, which is given the page's names as they are.
  if (!LocalFolderNamesHold(bucket, displayPath)) {
    (void)ShowArgumentError(name, arguments);  // always false: the caller's "" says it
    return std::string();
  }
  return app.GetLocalFolderPath(bucket, displayPath);
}

bool IsLinkWithBox(const CAtelionApp& app, const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, where status would follow it to its target. A missing
  // path or an error is no link, so the answer is false without a box.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
    return false;
  ShowFileBox(app, platform::text::format(kLinkedCopyFormat, path.c_str()));
  return true;
}

int ShowFileBox(const CAtelionApp& app, const std::string& text, unsigned type) {
  return platform::ui::app_message_box(text, type == 0 ? platform::ui::MB_OK : type,
                                       app.m_hMainWnd);
}

bool EnsureFolderOrBox(const CAtelionApp& app, std::string& folder) {
  std::string message;
  if (EnsureFolderExists(folder, message))
    return true;
  ShowFileBox(app, message);
  return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An absolute `name` replaces the folder altogether: "/work" joined with "/etc/x" is "/etc/x".
  // Names from a page need their check first.
  return (std::filesystem::path(folder) / name).string();
}

std::string RelativePathOf(const CAtelionApp& app, const std::string& localPath) {
  std::string work = app.Session().m_strWorkFolder;
  // The separator keeps a sibling folder from matching: with the work folder "/work",
  // "/work/p/a.dwg" gives "p/a.dwg", but "/work2/a.dwg" stays whole, as does every path when no
  // work folder is set.
  if (!work.empty() && work.back() != '/')
    work.push_back('/');
  if (!work.empty() && localPath.compare(0, work.size(), work) == 0)
    return localPath.substr(work.size());
  return localPath;
}

bool IsFlaggedModified(CAtelionApp& app, const std::string& key) {
  // `entry` points into the list, so it is read only while `monitored` lives. A key that is not in
  // the list counts as unmodified.
  CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
  const OSSFileInfo* entry = monitored->Find(key);
  return entry != nullptr && entry->m_bModified != 0;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // With an error code the call does not throw; a path that cannot be examined counts as missing,
  // and NeedsDownload then asks for a download.
  return std::filesystem::exists(path, ec);
}

bool NeedsDownload(const CAtelionApp& app, const std::string& localPath,
                   const std::string& serverTime, const std::string& ownerUserId) {
  if (!FileExists(localPath))
    return true;
  const std::string localTime = GetFileModifyTime(localPath);
  // Comparing texts gives the order of time because the fields run from year to second with fixed
  // widths.
  if (serverTime > localTime)
    return true;
  // With the copy at 10:00:00 and the server at 09:00:00 on one day, the owner keeps the newer
  // copy, while any other user gets the server's file again.
  return app.Session().m_strUserId != ownerUserId && serverTime != localTime;
}

void MakeWritable(const std::string& path) {
  if (platform::fs::is_read_only(path))
    // A copy that keeps the attribute fails its download or save with its own message.
    (void)platform::fs::set_read_only(path, false);
}

void SetReadOnlyOrBox(const CAtelionApp& app, const std::string& path, bool readOnly) {
  if (!platform::fs::set_read_only(path, readOnly).ok())
    ShowFileBox(app, platform::text::format(kSetAttributeFailedFormat, path.c_str()));
}

void ShowWriteFailure(const CAtelionApp& app, const platform::Result<void>& written) {
  if (!written.ok())
    ShowFileBox(app, written.error().message);
}

bool IsInUseWithBox(const CAtelionApp& app, const std::string& path, const std::string& name) {
  if (!IsFileLocked(path))
    return false;
  ShowFileBox(app, platform::text::format(kFileInUseFormat, name.c_str()));
  return true;
}

}  // namespace fileext

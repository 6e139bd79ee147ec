/*
 * Works out local-copy states, mark-up paths and monitored-file keys from strings; only the time
 * comparison reads the disk.
 */
#include "client/handoff/exchange_rules.h"

#include "client/transfer/oss_file_info.h"
#include "platform/fs/file_info.h"
#include "platform/text/case.h"
#include "platform/text/format.h"

LocalCopyState CompareLocalCopy(const std::string& strLocalPath, const std::string& strServerTime) {
  if (strLocalPath.empty())
    return LocalCopyState::kMissing;
  // A time that cannot be read, whatever the reason, counts as a missing copy.
  platform::Result<std::string> local = platform::fs::last_write_time_text(strLocalPath);
  if (!local.ok())
    return LocalCopyState::kMissing;
  // Text order equals time order only while both texts have the same fixed-width form, from year
  // down to second.
  return local.value().compare(strServerTime) < 0 ? LocalCopyState::kOutdated
                                                  : LocalCopyState::kUpToDate;
}

std::string BuildMarkupRemotePath(const std::string& strRemotePath, const std::string& strFileName,
                                  int nFileId, int nFileVer) {
  // For "/a.dwg" the slash is at 0, so the folder is empty, just as for a path without a slash.
  const size_t slash = strRemotePath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : strRemotePath.substr(0, slash);
  return platform::text::format("%s/Markup/%d_%d/%s", folder.c_str(), nFileId, nFileVer,
                                strFileName.c_str());
}

std::string BuildRecordMarkupPath(const OSSFileInfo& record, const std::string& strFileName) {
  return BuildMarkupRemotePath(record.m_strRemotePath, strFileName, record.m_nFileId,
                               record.m_nFileVer);
}

std::optional<std::string> MonitorKeyFromPath(const std::string& strWorkFolder,
                                              const std::string& strFullPath) {
  std::string folder = strWorkFolder;
  // "/w/design/" and "/w/design" thus give the same keys; a folder of slashes only becomes empty
  // and has none.
  while (!folder.empty() && folder.back() == '/')
    folder.pop_back();
  // The length check also keeps the index folder.size() used below inside the path.
  if (folder.empty() || strFullPath.size() <= folder.size() + 1)
    return std::nullopt;
  if (!platform::text::equals_ignore_case(strFullPath.substr(0, folder.size()), folder) ||
      strFullPath[folder.size()] != '/')
    return std::nullopt;
  return strFullPath.substr(folder.size() + 1);
}

// The per-user archive of the monitored files that wait for an upload,
// "MonitorFiles_<login name>.ini" in the application-data folder. In spite of its name
// it is an object archive, not text: an int32 count, then that many "OSSFileInfo"
// archive objects (little-endian, no header, version or checksum).
// Thread: any (no shared state).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/transfer/oss_file_info.h"
#include "platform/result.h"

// The archive's file for `strLoginName` in `strAppDataFolder` (which ends in a
// separator). The login name comes from the page: one with a path separator, a drive
// part (":"), or "." or ".." names no archive, since it could place the file outside
// the folder.
std::optional<std::filesystem::path> MonitoredFileArchivePath(const std::string& strAppDataFolder,
                                                              const std::string& strLoginName);

// The archive of `records`, in their order.
std::string WriteMonitoredFileArchive(const std::vector<const OSSFileInfo*>& records);

// What an archive holds. A damaged one gives the records read before the damage,
// together with the archive error. The records are owned one by one, as the list owns
// them: a login moves them in.
struct MonitoredFileArchiveRead {
  std::vector<std::unique_ptr<OSSFileInfo>> records;
  platform::Result<void> status = platform::Success{};
};
MonitoredFileArchiveRead ReadMonitoredFileArchive(std::string_view bytes);

// Takes out of `records` those whose local copy does not lie in `strWorkFolder`, and gives
// their local paths in order. Anyone can edit the archive, and each record it holds is
// uploaded from its local path: only copies inside the work folder are taken. The paths
// are compared with their links followed and "." and ".." resolved; a relative path, and
// without a work folder every path, lies outside.
std::vector<std::string> RefuseRecordsOutsideWorkFolder(
    std::vector<std::unique_ptr<OSSFileInfo>>& records, const std::string& strWorkFolder);

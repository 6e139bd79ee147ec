// The property the monitored-file archive fuzzer checks: any bytes give records or an
// error (with a code and a message), never a crash, and the records read write an
// archive that reads again to the same bytes. Passwords are left out of the rewrite, as
// their protected form differs at each write. Returns what was violated, empty when
// nothing was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/app/monitor/monitored_file_archive.h"

namespace monitored_archive_fuzz {

inline std::string RewrittenWithoutPasswords(
    const std::vector<std::unique_ptr<OSSFileInfo>>& records) {
  std::vector<OSSFileInfo> copies;
  copies.reserve(records.size());
  std::vector<const OSSFileInfo*> pointers;
  for (const auto& record : records) {
    copies.push_back(*record);
    copies.back().m_strPassword = {};
    pointers.push_back(&copies.back());
  }
  return WriteMonitoredFileArchive(pointers);
}

inline std::string CheckMonitoredArchiveInput(std::string_view bytes) {
  MonitoredFileArchiveRead read = ReadMonitoredFileArchive(bytes);
  if (!read.status.ok() && (read.status.error().code == 0 || read.status.error().message.empty()))
    return "an error without a code or message";
  const std::string written = RewrittenWithoutPasswords(read.records);
  MonitoredFileArchiveRead again = ReadMonitoredFileArchive(written);
  if (!again.status.ok())
    return "the rewritten archive does not read: " + again.status.error().message;
  if (again.records.size() != read.records.size())
    return "the rewritten archive holds another number of records";
  if (RewrittenWithoutPasswords(again.records) != written)
    return "the rewritten archive reads to other records";
  return {};
}

}  // namespace monitored_archive_fuzz

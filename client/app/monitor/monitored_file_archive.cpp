/*
 * Turns monitored-file records into the bytes of one object archive and back, builds the path of
 * the file that holds them, and drops records whose local copy lies elsewhere. The functions open
 * no archive file themselves: the keeper writes the bytes, and a load reads them, then filters the
 * records before they enter the list. One password key scope spans a whole write or read.
 */
#include "client/app/monitor/monitored_file_archive.h"

#include <system_error>
#include <utility>

#include "client/transfer/stored_password.h"
#include "platform/archive/archive.h"

namespace {

constexpr const char* kArchiveNameFormatPrefix = "MonitorFiles_";
constexpr const char* kArchiveNameSuffix = ".ini";

bool NamesAFileInTheFolder(const std::string& strLoginName) {
  if (strLoginName == "." || strLoginName == "..")
    return false;
  return strLoginName.find_first_of("/\\:") == std::string::npos;
}

// Whether `strPath` names something strictly below `strFolder`.
bool LiesInFolder(const std::string& strPath, const std::string& strFolder) {
  namespace fs = std::filesystem;
  const fs::path path(strPath);
  // Relative paths are refused before the resolving below, which could complete them from the
  // process's current directory.
  if (strFolder.empty() || !path.is_absolute())
    return false;
  std::error_code error;
  // The weak form needs no existing file: it follows links in the part that exists and normalizes
  // the rest, so a deleted copy can still be judged.
  const fs::path folder = fs::weakly_canonical(fs::path(strFolder), error);
  if (error)
    return false;
  const fs::path file = fs::weakly_canonical(path, error);
  if (error)
    return false;
  // For folder "/w", "/w/a/b.dwg" gives "a/b.dwg" and passes, "/w2/b.dwg" gives "../w2/b.dwg" and
  // fails, and "/w" itself gives ".". Whole components are compared, so "/w2" does not pass as
  // "/w".
  const fs::path below = file.lexically_relative(folder);
  return !below.empty() && *below.begin() != ".." && below != ".";
}

}  // namespace

std::optional<std::filesystem::path> MonitoredFileArchivePath(const std::string& strAppDataFolder,
                                                              const std::string& strLoginName) {
  if (!NamesAFileInTheFolder(strLoginName))
    return std::nullopt;
  return strAppDataFolder + kArchiveNameFormatPrefix + strLoginName + kArchiveNameSuffix;
}

std::string WriteMonitoredFileArchive(const std::vector<const OSSFileInfo*>& records) {
  const StoredPasswordKeyScope key;  // each record protects its password
  platform::archive::Writer archive;
  archive.WriteInt32(static_cast<int32_t>(records.size()));
  for (const OSSFileInfo* record : records)
    record->WriteObject(archive);
  return std::move(archive).TakeBytes();
}

MonitoredFileArchiveRead ReadMonitoredFileArchive(std::string_view bytes) {
  const StoredPasswordKeyScope key;  // each record opens its password
  MonitoredFileArchiveRead read;
  platform::archive::Reader archive(bytes);
  auto count = archive.ReadInt32();
  if (!count.ok()) {
    read.status = count.error();
    return read;
  }
  // A negative count reads nothing, as the framework's loop does.
  for (int32_t i = 0; i < count.value(); ++i) {
    auto record = std::make_unique<OSSFileInfo>();
    auto body = record->ReadObjectInto(archive);
    if (!body.ok()) {
      read.status = body.error();
      break;
    }
    // Only a record read to its end is added; a half-read one is dropped with the loop's exit.
    read.records.push_back(std::move(record));
  }
  return read;
}

std::vector<std::string> RefuseRecordsOutsideWorkFolder(
    std::vector<std::unique_ptr<OSSFileInfo>>& records, const std::string& strWorkFolder) {
  std::vector<std::string> refused;
  std::vector<std::unique_ptr<OSSFileInfo>> kept;
  kept.reserve(records.size());
  for (std::unique_ptr<OSSFileInfo>& record : records) {
    if (LiesInFolder(record->m_strLocalPath, strWorkFolder))
      kept.push_back(std::move(record));
    else
      refused.push_back(record->m_strLocalPath);
  }
  // This destroys the refused records, which the old vector still owns; their paths were copied
  // out before.
  records = std::move(kept);
  return refused;
}

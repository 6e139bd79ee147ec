// The small rules of the drawing exchange with the platform's engine service: whether a
// local copy is older than the server's, where a mark-up file lies on the store, and the
// monitored-file key of a full path. Thread: any (pure, except for the file's time).
#pragma once

#include <optional>
#include <string>

class OSSFileInfo;

enum class LocalCopyState {
  kMissing,   // no local copy: download it
  kOutdated,  // its time, as local-time text, sorts before the server's
  kUpToDate,  // equal or later text
};

// The local copy against the server's time text ("2024-05-01 13:45:09"): the copy's
// last-write time in local time as "%Y-%m-%d %H:%M:%S", compared character by character.
LocalCopyState CompareLocalCopy(const std::string& strLocalPath, const std::string& strServerTime);

// "<folder>/Markup/<id>_<version>/<name>", the folder being the remote path up to, not
// including, its last "/" (empty when it has none).
std::string BuildMarkupRemotePath(const std::string& strRemotePath, const std::string& strFileName,
                                  int nFileId, int nFileVer);
// The same with the remote path, file id and version of a cloud file record.
std::string BuildRecordMarkupPath(const OSSFileInfo& record, const std::string& strFileName);

// The monitored-file key of a full path: what follows the work folder and one
// separator, when the path begins with them (letter case aside); none for any other
// path, an empty work folder, or nothing after the separator. (Dropping as many
// characters as the folder has from any path could name another entry.)
std::optional<std::string> MonitorKeyFromPath(const std::string& strWorkFolder,
                                              const std::string& strFullPath);

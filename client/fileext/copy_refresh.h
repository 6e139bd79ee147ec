// Whether a drawing's work-folder copy is to be fetched before it is opened or a tool
// works on it: the one rule of every handler that brings copies up to date.
// Thread: the engine's renderer thread (the handlers').
#pragma once

#include <string>
#include <vector>

class CAtelionApp;
class OSSFileInfo;

namespace fileext {

// A copy that exists and whose monitored entry is flagged modified holds changes not
// synchronised yet: it is used as it stands, never downloaded over. So does one whose
// stamp moved from the one its entry knows (an edit the folder's watch did not see, in a
// linked folder): its entry is flagged here and the main frame reminds of it. A flagged
// entry whose copy is gone keeps nothing (its changes went with the copy).
bool KeepsUnsyncedChanges(CAtelionApp& app, const std::string& localPath);

// A missing copy is fetched, whatever its monitored entry says; a copy that keeps
// unsynchronised changes never is; any other follows the download rule (NeedsDownload).
bool CopyNeedsRefresh(CAtelionApp& app, const std::string& localPath, const std::string& serverTime,
                      const std::string& ownerUserId);
bool CopyNeedsRefresh(CAtelionApp& app, const OSSFileInfo& record);

// Downloads the records of `list` marked m_bNeedDownload in one download dialog; then the
// monitored entry of each copy that arrived describes the fresh one: not modified, at the
// record's version, with the copy's stamp (so that the notices of the download itself flag
// nothing), and the followed archive is rewritten. The dialog's result (1 when every file
// arrived).
int DownloadMarkedCopies(CAtelionApp& app, const std::vector<OSSFileInfo>& list);

}  // namespace fileext

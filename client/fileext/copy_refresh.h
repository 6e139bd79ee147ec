// Whether a drawing's work-folder copy is to be fetched before a tool works on it.
// Thread: the engine's renderer thread (the handlers').
#pragma once

class CAtelionApp;
class OSSFileInfo;

namespace fileext {

// A missing copy is fetched; a copy whose monitored entry is flagged modified never is
// (its changes are not synchronised yet); any other follows the download rule.
bool CopyNeedsRefresh(CAtelionApp& app, const OSSFileInfo& record);

}  // namespace fileext

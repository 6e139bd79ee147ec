// "TmpDwgBindData.ini" [CmdData] beside record 47 (bind the references of a drawing), in
// the "Atelion" folder, both ways. The client writes it before the record: "DwgFile", the
// drawing, and "FileCount" with "LF1".."LF<n>", the files its download wrote for this
// binding; only those copies may be deleted once the drawing is bound, since a copy that
// was there before may hold the user's own edits. While the record runs the plug-in adds
// "UnboundCount" with "UnboundName<i>" and "UnboundFile<i>" for each reference it left
// unbound, and the client reads them when its SendMessage returns.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/core/drawing/xref_binding.h"
#include "platform/result.h"

// The copies listed for binding `drawing`: none without the file, or when its "DwgFile"
// names another drawing (letter case aside). A path cut by the read is refused and told.
std::vector<std::filesystem::path> ReadDownloadedCopies(const std::string& drawing);

// Adds the unbound references to the file the client wrote; nothing without the file
// (no client waits for them then).
platform::Result<void> WriteUnboundXrefs(const std::vector<UnboundXref>& unbound);

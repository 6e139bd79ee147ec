// The commands that insert the drawing the palette's last command record names: a
// platform drawing (record 6) and a library drawing the browser control downloaded
// into the user's temporary folder (record 46). Both empty the record's path.
// Thread: the host's UI thread, inside the command.
#pragma once

#include <filesystem>

class CAcorelModule;

void CmdCADInsertDwgBlock();
void CmdCADInsertDwgLibBlock();
// Their work on the module given.
void InsertDwgBlock(CAcorelModule& module);
void InsertDwgLibBlock(CAcorelModule& module);

// True when `file` lies directly in the user's temporary folder, where the control puts
// its downloads: only such a copy is the command's to delete.
bool IsDownloadedCopy(const std::filesystem::path& file);

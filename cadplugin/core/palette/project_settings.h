// What the client tells the plug-in in the application-data folder: its user settings
// ("ClientUser.ini"), the current project ("CurPrjInfo.ini") and the page's plot and check
// parameters ("TmpCmdSet.ini"), read, never deleted, by the plug-in, into the records of
// base/client_settings.h. Reading "TmpCmdSet.ini" also copies the plug-in's PDF printer
// configuration into the host's printer folder when the host's copy is missing or older.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class CAcorelModule;

// Reads [Setting] WorkPath, [UserInfo] LoginName and [UrlInfo] DwgLib of "ClientUser.ini"
// in the application-data folder; a missing file is told on the command line.
void LoadClientUserIni(CAcorelModule& module);
// Fills the project information; false (nothing changed) when the file is missing.
bool LoadCurPrjInfo(CAcorelModule& module);
// Fills the plot-check settings and the project fields, and copies the printer
// configuration; false when the file is missing.
bool LoadCmdSetIni(CAcorelModule& module);

// base/user/relative with "/" and "\" in the relative part as separators. Empty when the
// user name or the relative part holds ".." or a drive ("X:"), which would lead out of
// the user's folder.
std::string JoinUserPath(std::string_view base, std::string_view user, std::string_view relative);

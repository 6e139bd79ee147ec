// The folders every part of the plug-in works with: its own (where Kelvane, the help file
// and the printer configurations lie) and the user's "Atelion" application-data folder
// (the client's settings and the hand-off files).
// Thread: any.
#pragma once

#include <filesystem>

// The folder of the plug-in's own file, without a trailing separator.
std::filesystem::path GetModuleFolder();

// "Atelion" below the user's application-data folder, created when it does not exist.
// When it cannot be made, the plug-in's own folder.
std::filesystem::path GetAppDataFolder();

// True when a search for "*.*" inside the folder finds anything.
bool FolderHasEntries(const std::filesystem::path& folder);

// The section of the hand-off files that carries the client's command data.
inline constexpr const char* kCmdDataSection = "CmdData";

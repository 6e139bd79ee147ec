// The recent-file list the framework keeps under the application key: four entries,
// "File1" to "File4" of "Recent File List", read at start-up. The client opens its
// documents from the platform's pages, so nothing adds to the list; it is read as the
// framework reads it and kept as it was found.
// Thread: the main thread.
#pragma once

#include <array>
#include <string>

inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kRecentFileSection = "Recent File List";

// Slot i holds "File<i+1>"; a missing or unreadable entry is empty.
using RecentFileList = std::array<std::string, kRecentFileCount>;

// The entries under HKCU\Software\<appKey>\Recent File List.
RecentFileList LoadRecentFiles(const std::string& appKey);

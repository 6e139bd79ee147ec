/*
 * Fills the fixed slots of the recent-file list from the current user's registry key.
 */
#include "client/app/recent_files.h"

#include "platform/registry/registry.h"

namespace {

// The framework's name of an entry: "File" and its 1-based slot.
constexpr const char* kRecentFileEntryPrefix = "File";

}  // namespace

RecentFileList LoadRecentFiles(const std::string& appKey) {
  RecentFileList list;
  namespace reg = platform::registry;
  auto key =
      reg::open_key(reg::Hive::kCurrentUser, "Software\\" + appKey + "\\" + kRecentFileSection);
  // No key is no error: the caller gets the list with its slots empty.
  if (!key.ok())
    return list;
  for (int i = 0; i < kRecentFileCount; ++i) {
    // A failed read leaves its gap.
    auto value = key.value().query_string(kRecentFileEntryPrefix + std::to_string(i + 1));
    if (value.ok())
      list[static_cast<size_t>(i)] = value.value();
  }
  return list;
}

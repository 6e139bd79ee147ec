/*
 * Clamps a count to 0 through kMaxListedEntries and prints a message only when the upper bound
 * cuts it.
 */
#include "cadplugin/core/base/listed_counts.h"

#include "cadplugin/core/base/module_state.h"

long BoundListedCount(long count, const std::filesystem::path& file, std::string_view key,
                      platform::cad::Host* host) {
  if (count <= 0)
    return 0;
  // A count of 4096 passes silently; 4097 is told and comes back as 4096.
  if (count <= kMaxListedEntries)
    return count;
  if (host == nullptr && Acorel() != nullptr)
    host = &Acorel()->host;
  if (host != nullptr) {
    host->print("\n==错误：[" + file.filename().string() + "]的" + std::string(key) + "为" +
                std::to_string(count) + "，超过上限" + std::to_string(kMaxListedEntries) +
                "，只读取前" + std::to_string(kMaxListedEntries) + "项\n");
  }
  return kMaxListedEntries;
}

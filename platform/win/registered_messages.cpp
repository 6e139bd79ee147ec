/*
 * Keeps one map from upper-cased names to message ids, shared by all threads under a mutex.
 */
#include "platform/win/registered_messages.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/mutex.h"
#include "platform/text/case.h"

namespace platform::win {

Uint register_window_message(std::string_view name) {
  static platform::Mutex lock;
  static std::map<std::string, Uint> ids;
  const platform::MutexLock held(lock);
  const auto [entry, added] = ids.emplace(text::to_upper(name), 0);
  // The size already counts the new entry: the first name gets 0xC000, the second 0xC001.
  if (added)
    entry->second = kFirstRegisteredMessage + static_cast<Uint>(ids.size() - 1);
  return entry->second;
}

}  // namespace platform::win

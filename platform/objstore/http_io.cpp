/*
 * Keeps a counted start of libcurl's global state, together with the user agent, behind one mutex.
 * The first start runs curl_global_init, and the release that brings the count back to zero runs
 * curl_global_cleanup, so starts may nest. The log level stands apart in an atomic and is read
 * without the lock.
 */
#include "platform/objstore/http_io.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/mutex.h"
#include "platform/objstore/errors.h"

namespace platform::objstore {
namespace {

platform::Mutex g_mutex;
int g_start_count ATELION_GUARDED_BY(g_mutex) = 0;
bool g_fail_next ATELION_GUARDED_BY(g_mutex) = false;
std::string g_user_agent ATELION_GUARDED_BY(g_mutex);
std::atomic<int> g_log_level{static_cast<int>(LogLevel::kWarn)};

}  // namespace

Result<void> http_io_initialize(std::string_view user_agent) {
  platform::MutexLock lock(g_mutex);
  if (g_fail_next) {
    g_fail_next = false;
    return Error{kStatusNotInitialized, "the HTTP layer could not start"};
  }
  // A failed first start returns before the count rises, so it needs no matching release.
  if (g_start_count == 0) {
    CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    if (code != CURLE_OK)
      return Error{kStatusNotInitialized,
                   std::string("the HTTP layer could not start: ") + curl_easy_strerror(code)};
  }
  ++g_start_count;
  // A nested start replaces the user agent of the one before it.
  g_user_agent = std::string(user_agent);
  return Success{};
}

void http_io_deinitialize() {
  platform::MutexLock lock(g_mutex);
  // A release without a start is ignored, so the count cannot go negative.
  if (g_start_count == 0)
    return;
  if (--g_start_count == 0) {
    curl_global_cleanup();
    g_user_agent.clear();
  }
}

bool http_io_initialized() {
  platform::MutexLock lock(g_mutex);
  return g_start_count > 0;
}

std::string http_io_user_agent() {
  platform::MutexLock lock(g_mutex);
  return g_user_agent;
}

void http_io_fail_next_initialize_for_testing() {
  platform::MutexLock lock(g_mutex);
  g_fail_next = true;
}

void log_set_level(LogLevel level) {
  g_log_level = static_cast<int>(level);
}

LogLevel log_level() {
  return static_cast<LogLevel>(g_log_level.load());
}

}  // namespace platform::objstore

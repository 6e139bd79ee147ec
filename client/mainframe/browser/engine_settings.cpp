#include "client/mainframe/browser/engine_settings.h"

#include <cstdlib>
#include <filesystem>

#include "client/app/atelion_app.h"
#include "platform/profile/profile.h"
#include "platform/web/origin.h"

namespace web = platform::web;

namespace {

constexpr const char* kDefaultEncoding = "GB2312";
constexpr const char* kLocale = "zh-CN";
constexpr const char* kRemoteDebuggingKey = "RemoteDebugging";

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string(value) == "1";
}

}  // namespace

web::EngineSettings MakeEngineSettings(const CAtelionApp& app) {
  return MakeEngineSettings(app, app.m_strCacheDir);
}

web::EngineSettings MakeEngineSettings(const CAtelionApp& app, const std::string& strCacheDir) {
  web::EngineSettings settings;
  settings.cache_path = strCacheDir;
  // The engine's log would lie in "Logs" below the cache; logging itself stays off.
  std::error_code ec;
  std::filesystem::create_directories(settings.cache_path / "Logs", ec);
  settings.locale = kLocale;
  settings.default_encoding = kDefaultEncoding;
  settings.platform_origin = web::url_origin(app.Session().m_strHomeUrl);
  // Only the installation's own copy may open the port: it hands the logged-in browser
  // to any local process.
  settings.remote_debugging =
      platform::profile::get_int(app.ProgramIniPath(), "Setting", kRemoteDebuggingKey, 0) == 1;
  const char* display = std::getenv("DISPLAY");
  settings.headless =
      !(EnvironmentFlag("ATELION_BROWSER_HEADED") && display != nullptr && *display != '\0');
  settings.containment = EnvironmentFlag("ATELION_BROWSER_CONTAINMENT");
  // The main browser is the first: its page need not wait for a renderer of its own.
  settings.first_browser_in_start_tab = true;
  return settings;
}

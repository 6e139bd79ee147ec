// A machine on which xdg-open finds no program for any document: no desktop, no display,
// no user associations, and a browser setting that opens nothing (so that a console
// browser a machine happens to have cannot take the file either). For tests of what the
// programs do when an open fails, with the real xdg-open.
// Header-only, so that a test reaches it without linking testkit.
// Thread: the test's, before it starts threads that read the environment (the browser
// engine's) or after they have ended.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// The variables and the values ("" for an empty one) that make the machine so.
inline std::vector<std::pair<std::string, std::string>> NoOpenerVariables(
    const std::string& scratch_folder) {
  return {{"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""},
          {"XDG_CURRENT_DESKTOP", ""},
          {"DESKTOP_SESSION", ""},
          {"KDE_FULL_SESSION", ""},
          {"GNOME_DESKTOP_SESSION_ID", ""},
          {"XDG_CONFIG_HOME", scratch_folder + "/config"},
          {"XDG_DATA_HOME", scratch_folder + "/data"},
          {"BROWSER", "false"}};
}

// The same as "NAME=VALUE" entries, for a program started with them.
inline std::vector<std::string> NoOpenerEnvironment(const std::string& scratch_folder) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : NoOpenerVariables(scratch_folder))
    entries.push_back(name + "=" + value);
  return entries;
}

// This process's environment made so while the holder lives; what it held is put back.
class ScopedNoOpener {
 public:
  explicit ScopedNoOpener(const std::string& scratch_folder) {
    for (const auto& [name, value] : NoOpenerVariables(scratch_folder)) {
      const char* before = ::getenv(name.c_str());
      saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedNoOpener() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ScopedNoOpener(const ScopedNoOpener&) = delete;
  ScopedNoOpener& operator=(const ScopedNoOpener&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testkit

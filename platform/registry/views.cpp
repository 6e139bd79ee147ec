/*
 * Turns a hive, a path and the view flags of one call into the place where the key is stored.
 * locate first rewrites a classes-root path as one under the local machine hive, then picks the
 * view, and only then lets redirect_to_32bit insert the extra component. Two process-wide atomics
 * hold the bitness settings; locate reads them anew on each call, so a change affects later calls
 * but not a Location already returned.
 */
#include "platform/registry/views.h"

#include <array>
#include <atomic>
#include <string_view>

#include "platform/registry/types.h"
#include "platform/text/case.h"

namespace platform::registry {
namespace {

constexpr std::string_view kSoftware = "Software";
constexpr std::string_view kClasses = "Classes";
constexpr std::string_view kWow64Node = "Wow6432Node";

// The tables below HKLM\Software\Classes that each view keeps apart.
constexpr std::array<std::string_view, 6> kRedirectedClassTables = {
    "CLSID", "DirectShow", "Interface", "Media Type", "MediaFoundation", "TypeLib"};

std::atomic<Bitness> g_system_bitness{Bitness::k64};
std::atomic<Bitness> g_process_bitness{Bitness::k64};

bool is(const std::string& name, std::string_view expected) {
  return text::equals_ignore_case(name, expected);
}

bool is_redirected_class_table(const std::string& name) {
  for (std::string_view table : kRedirectedClassTables) {
    if (is(name, table))
      return true;
  }
  return false;
}

// Inserts Wow6432Node where the 32-bit view keeps its own copy of `path`.
void redirect_to_32bit(std::vector<std::string>& path) {
  if (path.empty() || !is(path[0], kSoftware))
    return;
  if (path.size() == 1) {
    path.emplace_back(kWow64Node);
    return;
  }
  if (is(path[1], kWow64Node))
    return;
  if (!is(path[1], kClasses)) {
    path.insert(path.begin() + 1, std::string(kWow64Node));
    return;
  }
  // Only a listed table directly below Classes moves: Software\Classes\CLSID\{X} becomes
  // Software\Classes\Wow6432Node\CLSID\{X}. Software\Classes alone, or with Wow6432Node already
  // third, stays as it is.
  if (path.size() >= 3 && is_redirected_class_table(path[2])) {
    path.insert(path.begin() + 2, std::string(kWow64Node));
  }
}

}  // namespace

void set_system_bitness(Bitness bitness) {
  g_system_bitness = bitness;
}
Bitness system_bitness() {
  return g_system_bitness;
}

void set_process_bitness(Bitness bitness) {
  g_process_bitness = bitness;
}
Bitness process_bitness() {
  return g_system_bitness == Bitness::k32 ? Bitness::k32 : g_process_bitness.load();
}

Result<Location> locate(Hive hive, std::vector<std::string> path, uint32_t access) {
  const bool want64 = (access & kKeyWow64_64Key) != 0;
  const bool want32 = (access & kKeyWow64_32Key) != 0;
  if (want64 && want32) {
    return Error{kErrorInvalidParameter, "both registry views asked for at once"};
  }
  Location location;
  location.hive = hive;
  if (hive == Hive::kClassesRoot) {
    location.hive = Hive::kLocalMachine;
    // The prefix must be in place before the redirection below, which tests path[0] and path[1].
    path.insert(path.begin(), {std::string(kSoftware), std::string(kClasses)});
  }
  location.path = std::move(path);
  bool view32 = false;
  if (system_bitness() == Bitness::k64) {
    // An explicit flag beats the process bitness. The raw setting is enough here because the
    // system is known to be 64-bit.
    view32 = want32 || (!want64 && g_process_bitness == Bitness::k32);
  }
  if (view32 && location.hive == Hive::kLocalMachine)
    redirect_to_32bit(location.path);
  return location;
}

}  // namespace platform::registry

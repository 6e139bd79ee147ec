/*
 * Builds the paths that stand in for the Windows machine and its folders, from environment
 * variables with fallbacks. machine_root is the base: drive_folder hangs a letter under it, and
 * the profile, program and application-data folders hang under drive c. The special folders pass
 * through made_special_folder, so asking for one also creates its missing parents, the machine
 * root included. No path is cached, and from_windows_path only computes a path without touching
 * the disk.
 */
#include "platform/fs/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace platform::fs {
namespace {

// An unset variable and one set to nothing both come back empty, so callers fall through to their
// next choice in either case.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::filesystem::path home_folder() {
  std::string home = env("HOME");
  if (!home.empty())
    return home;
  if (const passwd* pw = getpwuid(getuid()))
    return pw->pw_dir;
  return "/tmp";
}

// Windows always has its special folders: here each is made the first time it is asked
// for. A folder that cannot be made is still named; the caller's own open then fails.
std::filesystem::path made_special_folder(std::filesystem::path folder) {
  // The overload with an error code keeps a failed creation from throwing out of a plain path
  // lookup.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace

std::filesystem::path machine_root() {
  std::string root = env("ATELION_ROOT");
  if (!root.empty())
    return root;
  std::string data = env("XDG_DATA_HOME");
  std::filesystem::path base =
      data.empty() ? home_folder() / ".local" / "share" : std::filesystem::path(data);
  return base / "atelion" / "machine";
}

std::filesystem::path desktop_folder() {
  std::string desktop = env("ATELION_DESKTOP");
  if (!desktop.empty())
    return desktop;
  std::string runtime = env("XDG_RUNTIME_DIR");
  if (!runtime.empty())
    return std::filesystem::path(runtime) / "atelion-desktop";
  // /tmp is shared by all users, so the uid keeps their desktops apart.
  return "/tmp/atelion-desktop-" + std::to_string(getuid());
}

std::string user_name() {
  std::string name = env("ATELION_USER");
  if (!name.empty())
    return name;
  // The reentrant form: the pages' thread and the UI threads ask at the same time.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // A user without an entry gives 0 with a null found, so both tests are needed. pw_name points
  // into buffer; the returned string copies it before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  name = env("USER");
  return name.empty() ? "user" : name;
}

std::filesystem::path drive_folder(char letter) {
  return machine_root() /
         std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
}

std::filesystem::path user_profile_folder() {
  return made_special_folder(drive_folder('c') / "Users" / user_name());
}

std::filesystem::path app_data_folder() {
  return made_special_folder(user_profile_folder() / "AppData" / "Roaming");
}

std::filesystem::path atelion_folder() {
  return app_data_folder() / "Atelion";
}

std::filesystem::path temp_folder() {
  return made_special_folder(user_profile_folder() / "AppData" / "Local" / "Temp");
}

std::filesystem::path common_app_data_folder() {
  return made_special_folder(drive_folder('c') / "ProgramData");
}

std::filesystem::path program_files_folder() {
  return made_special_folder(drive_folder('c') / "Program Files");
}

std::filesystem::path program_files_x86_folder() {
  return made_special_folder(drive_folder('c') / "Program Files (x86)");
}

std::filesystem::path from_windows_path(const std::string& windows_path) {
  std::string rest = windows_path;
  std::filesystem::path base;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    base = drive_folder(rest[0]);
    // With the drive cut off, "C:\a\b" leaves "\a\b" and ends as <root>/c/a/b; "C:a" gives
    // <root>/c/a, the same as "C:\a".
    rest = rest.substr(2);
  }
  std::filesystem::path result = base;
  std::string part;
  // Skipping empty parts lets leading, doubled and trailing separators add nothing. A part never
  // contains a slash, so /= appends and cannot replace result with an absolute path.
  auto flush = [&] {
    if (!part.empty())
      result /= part;
    part.clear();
  };
  // A rooted path without a drive ("\\Temp") lies on drive C, as the system drive.
  if (base.empty() && !rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
    result = drive_folder('c');
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  // The last part has no separator after it to trigger this.
  flush();
  return result;
}

bool ensure_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The answer rests on this check alone: a regular file in the folder's place gives false.
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace platform::fs

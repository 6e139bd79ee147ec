#include "platform/cad/host/program/starting_host.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::cad {
namespace {

constexpr std::string_view kProgramName = "cadhost";

// A /proc file of NUL-separated entries (a command line, an environment); what could be
// read of it when its process ends meanwhile (the stream takes the failed read as its fail
// state, where reading by iterator would throw).
std::vector<std::string> entries_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string bytes = read.str();
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos)
      end = bytes.size();
    entries.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The socket a host started with `arguments` serves, as it named it; none for the forms
// that serve nothing (--send, --register) and for a host that names none.
std::optional<std::string> served_socket(const std::vector<std::string>& arguments,
                                         const std::filesystem::path& process) {
  if (arguments.size() >= 2 && arguments[1] == "--send")
    return std::nullopt;
  std::optional<std::string> control;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--register")
      return std::nullopt;
    const bool takes_value = argument == "--control" || argument == "--script" ||
                             argument == "--user" || argument == "--install-folder";
    if (takes_value && i + 1 < arguments.size()) {
      if (argument == "--control")
        control = arguments[i + 1];
      ++i;
    }
  }
  if (control)
    return control;
  const std::string prefix = std::string(kControlEnvironment) + "=";
  for (const std::string& entry : entries_of(process / "environ"))
    if (entry.starts_with(prefix) && entry.size() > prefix.size())
      return entry.substr(prefix.size());
  return std::nullopt;
}

// `path` as the process whose folder in /proc is `process` meant it, made absolute
// against its working folder and with links resolved as far as they exist.
std::filesystem::path resolved(const std::filesystem::path& path,
                               const std::filesystem::path& working_folder) {
  std::error_code unused;
  const std::filesystem::path absolute = path.is_absolute() ? path : working_folder / path;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, unused);
  return canonical.empty() ? absolute.lexically_normal() : canonical;
}

}  // namespace

bool host_starting_at(const std::filesystem::path& socket) {
  std::error_code error;
  const std::filesystem::path wanted = resolved(socket, std::filesystem::current_path(error));
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
      continue;
    std::string name;
    std::getline(std::ifstream(entry.path() / "comm"), name);
    if (name != kProgramName)
      continue;
    const std::optional<std::string> served =
        served_socket(entries_of(entry.path() / "cmdline"), entry.path());
    if (!served)
      continue;
    // The link to its working folder, which resolving follows.
    if (resolved(*served, entry.path() / "cwd") == wanted)
      return true;
  }
  return false;
}

}  // namespace platform::cad

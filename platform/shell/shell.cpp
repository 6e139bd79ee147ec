#include "platform/shell/shell.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "platform/mutex.h"
#include "platform/process/process.h"

namespace platform::shell {

namespace {

platform::Mutex g_mutex;
std::vector<ShellOpen>* g_recorded ATELION_GUARDED_BY(g_mutex) = nullptr;

// Extensions whose files run code when the shell opens them.
constexpr const char* kDangerousExtensions[] = {
    ".ade", ".adp", ".app", ".bas", ".bat", ".chm", ".cmd", ".com", ".cpl", ".crt",
    ".exe", ".hlp", ".hta", ".inf", ".ins", ".isp", ".jar", ".js",  ".jse", ".lnk",
    ".mda", ".mdb", ".mde", ".mdt", ".mdw", ".mdz", ".msc", ".msi", ".msp", ".mst",
    ".ocx", ".pcd", ".pif", ".ps1", ".reg", ".scf", ".scr", ".sct", ".shb", ".shs",
    ".url", ".vb",  ".vbe", ".vbs", ".ws",  ".wsc", ".wsf", ".wsh", ".sh",  ".desktop"};

bool IsAddress(const std::string& file) {
  size_t colon = file.find(':');
  // A scheme of two letters or more: "http:", "mailto:"; "C:" is a drive, not a scheme.
  if (colon == std::string::npos || colon < 2)
    return false;
  return std::all_of(file.begin(), file.begin() + static_cast<long>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Starts `argv` detached (a session of its own, nobody waits for it), as the shell's
// opens outlive the program that asked for them.
Result<void> StartDetached(const std::vector<std::string>& argv) {
  process::ProcessOptions options;
  options.search_path = true;
  Result<void> started = process::start_detached(argv, options);
  if (!started.ok())
    return Error{kErrorNoAssociation,
                 "could not start " + argv[0] + ": " + started.error().message};
  return Success{};
}

}  // namespace

ShellRecorder::ShellRecorder() {
  platform::MutexLock lock(g_mutex);
  g_recorded = new std::vector<ShellOpen>();
}

ShellRecorder::~ShellRecorder() {
  platform::MutexLock lock(g_mutex);
  delete g_recorded;
  g_recorded = nullptr;
}

std::vector<ShellOpen> ShellRecorder::opens() const {
  platform::MutexLock lock(g_mutex);
  return g_recorded ? *g_recorded : std::vector<ShellOpen>();
}

std::vector<std::string> split_parameters(const std::string& parameters) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < parameters.size();) {
    const char c = parameters[i];
    if (c == '\\') {
      const size_t end = parameters.find_first_not_of('\\', i);
      const size_t count = (end == std::string::npos ? parameters.size() : end) - i;
      any = true;
      i += count;
      if (i < parameters.size() && parameters[i] == '"') {
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current.push_back('"');
          ++i;
        }
      } else {
        current.append(count, '\\');
      }
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
      ++i;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any)
        parts.push_back(current);
      current.clear();
      any = false;
      ++i;
    } else {
      current.push_back(c);
      any = true;
      ++i;
    }
  }
  if (any)
    parts.push_back(current);
  return parts;
}

std::string quote_parameter(std::string_view argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote (the argument's or the closing one) are doubled.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    quoted.push_back(c);
    backslashes = 0;
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

Result<void> shell_execute(const ShellOpen& open) {
  namespace fs = std::filesystem;
  bool address = IsAddress(open.file);
  std::error_code ec;
  if (!address && !fs::exists(open.file, ec))
    return Error{kErrorFileNotFound, "not found: " + open.file};
  {
    platform::MutexLock lock(g_mutex);
    if (g_recorded) {
      g_recorded->push_back(open);
      return Success{};
    }
  }
  if (!address && (open.verb.empty() || open.verb == "open") &&
      ::access(open.file.c_str(), X_OK) == 0 && fs::is_regular_file(open.file, ec)) {
    std::vector<std::string> argv{open.file};
    for (auto& part : split_parameters(open.parameters))
      argv.push_back(part);
    return StartDetached(argv);
  }
  return StartDetached({"xdg-open", open.file});
}

bool is_dangerous_type(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension.empty())
    return false;
  return std::any_of(std::begin(kDangerousExtensions), std::end(kDangerousExtensions),
                     [&](const char* dangerous) { return extension == dangerous; });
}

}  // namespace platform::shell

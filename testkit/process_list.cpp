#include "testkit/process_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testkit {
namespace {

// A process's command line; empty when it is a zombie or ends while it is read (reads of
// a process that is gone fail with ESRCH).
std::string CommandLineOf(const std::filesystem::path& proc_entry) {
  std::string line;
  const int fd = ::open((proc_entry / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return line;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0)
      break;
    line.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return line;
}

}  // namespace

std::vector<pid_t> ProcessesNaming(std::initializer_list<std::string_view> texts) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string line = CommandLineOf(entry.path());
    if (line.empty())
      continue;
    bool all = true;
    for (std::string_view text : texts)
      all = all && line.find(text) != std::string::npos;
    if (all)
      found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

}  // namespace testkit

#include "testkit/process_list.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testkit {

std::vector<pid_t> ProcessesNaming(std::initializer_list<std::string_view> texts) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

#include "testpeers/objstore/ali_oss.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/fs/lock_file.h"

namespace testpeers::objstore {
namespace {

struct PipeCloser {
  void operator()(FILE* pipe) const { ::pclose(pipe); }
};

// Runs a shell command of our own making; its standard output goes to `output`.
int run(const std::string& command, std::string& output) {
  std::unique_ptr<FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
  if (!pipe)
    return -1;
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    output.append(buffer.data(), got);
  int status = ::pclose(pipe.release());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

std::filesystem::path ali_oss_folder() {
  return std::filesystem::path(ATELION_OBJSTORE_DIR);
}

bool ensure_ali_oss(std::string& why) {
  std::string ignored;
  if (run("node --version 2>/dev/null", ignored) != 0) {
    why = "node is not installed";
    return false;
  }
  std::filesystem::path folder = ali_oss_folder();
  std::filesystem::path package = folder / "node_modules" / "ali-oss" / "package.json";
  // Tests run in parallel: npm ci runs once, under this lock.
  platform::Result<platform::fs::LockFile> lock =
      platform::fs::LockFile::acquire(folder / ".npm-install.lock", platform::fs::kWaitForever);
  if (!lock.ok()) {
    why = "cannot lock the npm install: " + lock.error().message;
    return false;
  }
  if (std::filesystem::exists(package))
    return true;
  std::string log;
  std::string command = "cd " + quoted(folder) + " && timeout " +
                        std::to_string(kNpmInstallTimeoutS) +
                        " npm ci --no-audit --no-fund --loglevel=error 2>&1";
  if (run(command, log) != 0 || !std::filesystem::exists(package)) {
    why = "npm ci failed: " + log;
    return false;
  }
  return true;
}

bool ali_oss_required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

bool run_crosscheck(const std::filesystem::path& input, std::string& output, std::string& why) {
  std::string command = "node " + quoted(ali_oss_folder() / "crosscheck.js") + " " + quoted(input);
  if (run(command, output) != 0) {
    why = "crosscheck.js failed";
    return false;
  }
  return true;
}

}  // namespace testpeers::objstore

/*
 * Makes the npm package ali-oss usable for tests and runs the crosscheck.js script with it.
 * ensure_ali_oss() has to succeed first, since run_crosscheck() neither looks for node nor
 * installs the package. Both go through run(), which hands a command line to the shell, so paths
 * pass through quoted() on their way in.
 */
#include "testpeers/objstore/ali_oss.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/fs/unique_fd.h"

namespace testing_objstore {
namespace {

// Move-only holder of an exclusive lock on a file: tests run in parallel, npm ci once.
// Closing the descriptor releases the lock.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_.valid())
      ::flock(fd_.get(), LOCK_EX);
  }

 private:
  platform::fs::UniqueFd fd_;
};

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
  // release() takes the pipe from the holder, so pclose() runs once and its status can be read;
  // PipeCloser is left for the case where append throws. A command ended by a signal gives -1.
  int status = ::pclose(pipe.release());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::filesystem::path& path) {
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'.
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
  // The lock comes before the look at the package: a process that waited here then finds what the
  // first one installed and returns without a second npm ci.
  FileLock lock(folder / ".npm-install.lock");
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

bool run_crosscheck(const std::filesystem::path& input, std::string& output, std::string& why) {
  std::string command = "node " + quoted(ali_oss_folder() / "crosscheck.js") + " " + quoted(input);
  if (run(command, output) != 0) {
    why = "crosscheck.js failed";
    return false;
  }
  return true;
}

}  // namespace testing_objstore

#include "platform/web/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/process/process.h"
#include "platform/web/errors.h"

namespace platform::web {
namespace {

// The fds Chromium's --remote-debugging-pipe reads commands from and writes replies to.
constexpr int kBrowserReadsFd = 3;
constexpr int kBrowserWritesFd = 4;
constexpr auto kReapPollMs = std::chrono::milliseconds(10);
// The log is the user's alone: it can hold addresses of pages.
constexpr mode_t kLogFileMode = 0600;

// A fresh folder for the browser's temporary files (Chromium leaves folders of its own in
// TMPDIR behind), beside the rest of the system's.
Result<std::filesystem::path> make_temp_folder() {
  std::error_code ec;
  std::filesystem::path system = std::filesystem::temp_directory_path(ec);
  if (ec)
    system = "/tmp";
  std::string pattern = (system / "atelion-chromium-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return Error{kErrorEngineStart,
                 "no temporary folder in " + system.string() + ": " + std::strerror(errno)};
  return std::filesystem::path(pattern);
}

}  // namespace

Result<ChromiumProcess> ChromiumProcess::start(const std::vector<std::string>& argv,
                                               const std::filesystem::path& log_file) {
  if (argv.empty() || ::access(argv[0].c_str(), X_OK) != 0)
    return Error{kErrorEngineNotFound,
                 "no Chromium binary at " + (argv.empty() ? std::string() : argv[0])};
  int commands[2];
  int replies[2];
  if (::pipe2(commands, O_CLOEXEC) != 0)
    return Error{kErrorEngineStart, std::string("pipe: ") + std::strerror(errno)};
  win::UniqueFd browser_reads(commands[0]);
  win::UniqueFd to_browser(commands[1]);
  if (::pipe2(replies, O_CLOEXEC) != 0)
    return Error{kErrorEngineStart, std::string("pipe: ") + std::strerror(errno)};
  win::UniqueFd from_browser(replies[0]);
  win::UniqueFd browser_writes(replies[1]);
  Result<std::filesystem::path> temp_folder = make_temp_folder();
  if (!temp_folder.ok())
    return temp_folder.error();

  process::ProcessOptions options;
  options.environment = {"TMPDIR=" + temp_folder.value().string()};
  options.input = process::Stream::kNull;
  options.output = log_file.empty() ? process::Stream::kNull : process::Stream::kFile;
  options.error = options.output;
  options.output_file = log_file;
  options.error_file = log_file;
  options.file_mode = kLogFileMode;
  options.passed_fds = {{browser_reads.get(), kBrowserReadsFd},
                        {browser_writes.get(), kBrowserWritesFd}};
  options.own_group = true;
  options.end_with_starter = true;
  options.end = process::EndBy::kTerminate;
  options.end_grace = kTerminateGraceMs;
  Result<process::Process> started = process::Process::start(argv, options);
  if (!started.ok()) {
    std::error_code ec;
    std::filesystem::remove_all(temp_folder.value(), ec);
    return Error{kErrorEngineStart, started.error().message};
  }
  ChromiumProcess browser;
  browser.process_ = std::move(started).value();
  browser.to_browser_ = std::move(to_browser);
  browser.from_browser_ = std::move(from_browser);
  browser.temp_folder_ = std::move(temp_folder).value();
  return browser;
}

ChromiumProcess::~ChromiumProcess() {
  stop();
}

ChromiumProcess& ChromiumProcess::operator=(ChromiumProcess&& other) noexcept {
  if (this != &other) {
    stop();
    process_ = std::move(other.process_);
    to_browser_ = std::move(other.to_browser_);
    from_browser_ = std::move(other.from_browser_);
    temp_folder_ = std::exchange(other.temp_folder_, {});
  }
  return *this;
}

void ChromiumProcess::close_pipe() {
  to_browser_.reset();
  from_browser_.reset();
}

bool ChromiumProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (process_.pid() < 0)
    return true;
  return process_.wait_for(timeout).has_value();
}

void ChromiumProcess::stop() {
  end_group();
  close_pipe();
}

void ChromiumProcess::end_group() {
  if (process_.pid() < 0)
    return;
  // The group outlives the browser for a moment (helpers end when their channel closes):
  // always signal the group, also when the browser itself is already gone.
  process_.signal(SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kTerminateGraceMs;
  while (std::chrono::steady_clock::now() < deadline) {
    if (process_.try_wait() && live_group_members(process_.pid()).empty())
      break;
    std::this_thread::sleep_for(kReapPollMs);
  }
  process_.kill();
  process_ = process::Process();
  // Nothing of the group writes there any more.
  if (!temp_folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temp_folder_, ec);
    temp_folder_.clear();
  }
}

std::vector<pid_t> live_group_members(pid_t group) {
  std::vector<pid_t> members;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // pid (comm) state ppid pgrp ...: comm may hold spaces, so read after the last ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    long ppid = 0;
    long pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
      continue;
    if (pgrp == group && state != 'Z' && state != 'X')
      members.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return members;
}

}  // namespace platform::web

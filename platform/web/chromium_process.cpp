#include "platform/web/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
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
// TMPDIR behind), in the caller's temporary folder when the socket Chromium makes there
// keeps to its limit, else in the first short folder of the system's that takes it.
Result<std::filesystem::path> make_temp_folder() {
  std::error_code ec;
  std::filesystem::path caller = std::filesystem::temp_directory_path(ec);
  if (ec)
    caller = "/tmp";
  std::vector<std::filesystem::path> bases = {caller};
  for (const char* folder : kShortTempFolders)
    if (caller != folder)
      bases.emplace_back(folder);
  std::string tried;
  for (const auto& base : bases) {
    std::string pattern = (base / (std::string(kTempFolderPrefix) + "XXXXXX")).string();
    if (pattern.size() + kChromiumSocketTail > kSocketPathLimit) {
      tried += (tried.empty() ? "" : "; ") + base.string() + ": too deep for Chromium's socket";
      continue;
    }
    if (::mkdtemp(pattern.data()) != nullptr)
      return std::filesystem::path(pattern);
    tried += (tried.empty() ? "" : "; ") + base.string() + ": " + std::strerror(errno);
  }
  return Error{kErrorEngineStart, "no temporary folder for Chromium (" + tried + ")"};
}

// The size of a file; 0 when it has none.
std::uintmax_t size_of(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

// One line of Chromium's log: "[pid:tid:time:LEVEL:file:line] message" (the crash
// reporter writes "[time:LEVEL:file:line] message", without process and thread).
struct LogLine {
  long pid = -1;
  long tid = -1;
  std::string level;
  std::string message;
};

std::optional<LogLine> read_log_line(std::string_view line) {
  if (line.empty() || line.front() != '[')
    return std::nullopt;
  const size_t close = line.find("] ");
  if (close == std::string_view::npos)
    return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view header = line.substr(1, close - 1);
  for (size_t colon; (colon = header.find(':')) != std::string_view::npos;) {
    fields.push_back(header.substr(0, colon));
    header.remove_prefix(colon + 1);
  }
  fields.push_back(header);
  auto number = [](std::string_view text) {
    long value = 0;
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
      return -1L;
    for (char c : text)
      value = value * 10 + (c - '0');
    return value;
  };
  LogLine read;
  // pid, tid, time, level, ...: the level is the fourth field when the first two are numbers.
  if (fields.size() >= 4 && number(fields[0]) >= 0 && number(fields[1]) >= 0) {
    read.pid = number(fields[0]);
    read.tid = number(fields[1]);
    read.level = std::string(fields[3]);
  } else if (fields.size() >= 2) {
    read.level = std::string(fields[1]);
  }
  read.message = std::string(line.substr(close + 2));
  return read;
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
  // Without a log of the caller's, Chromium's words stay in its own folder, for reason().
  const std::filesystem::path log_path =
      log_file.empty() ? temp_folder.value() / "chromium.log" : log_file;
  const std::uintmax_t log_start = size_of(log_path);

  process::ProcessOptions options;
  options.environment = {"TMPDIR=" + temp_folder.value().string()};
  options.input = process::Stream::kNull;
  options.output = process::Stream::kFile;
  options.error = options.output;
  options.output_file = log_path;
  options.error_file = log_path;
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
  browser.log_path_ = log_path;
  browser.log_start_ = log_start;
  browser.browser_pid_ = browser.process_.pid();
  return browser;
}

std::string ChromiumProcess::reason() const {
  if (log_path_.empty())
    return "";
  std::ifstream in(log_path_, std::ios::binary);
  if (!in)
    return "";
  in.seekg(static_cast<std::streamoff>(log_start_));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return chromium_reason(text, browser_pid_);
}

std::string chromium_reason(std::string_view log, pid_t browser) {
  std::vector<std::string> fatal;
  std::vector<std::string> errors;
  std::string last;
  while (!log.empty()) {
    const size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.remove_suffix(1);
    if (line.empty())
      continue;
    const std::optional<LogLine> read = read_log_line(line);
    if (!read) {
      last = std::string(line);  // a line it printed itself
      continue;
    }
    if (read->pid != browser || read->tid != browser || read->message.empty())
      continue;
    if (read->level == "FATAL")
      fatal.push_back(read->message);
    else if (read->level == "ERROR")
      errors.push_back(read->message);
  }
  const std::vector<std::string>& said = !fatal.empty() ? fatal : errors;
  std::string reason;
  for (size_t i = said.size() > 3 ? said.size() - 3 : 0; i < said.size(); ++i)
    reason += (reason.empty() ? "" : " ") + said[i];
  if (said.empty())
    reason = last;
  if (reason.size() > kReasonLimitBytes) {
    size_t cut = kReasonLimitBytes;
    while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80)
      --cut;  // never inside a UTF-8 character
    reason.resize(cut);
  }
  return reason;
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
    log_path_ = std::exchange(other.log_path_, {});
    log_start_ = other.log_start_;
    browser_pid_ = other.browser_pid_;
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

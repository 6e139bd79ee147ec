/*
 * Opens files, addresses and programs, splits and quotes command lines, and tells which extensions
 * run code. shell_execute first checks that a file exists, then either records the open, starts an
 * executable directly or hands the rest to xdg-open. For xdg-open a small wrapper shell sends the
 * exit code back through a pipe, ReadVerdict waits for it a limited time, and OpenerFailure turns
 * it into an error. The shared state is g_recorded, guarded by g_mutex: ShellRecorder sets and
 * clears it, and shell_execute adds to it.
 */
#include "platform/shell/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/fs/fd_io.h"
#include "platform/fs/unique_fd.h"
#include "platform/mutex.h"
#include "platform/process/process.h"

namespace platform::shell {

namespace {

platform::Mutex g_mutex;
// Entry i of both lists belongs to the same open, so the two are always extended together under
// one lock.
struct Recorded {
  std::vector<ShellOpen> opens;
  std::vector<std::vector<std::string>> environments;
};
// Null means that no recorder is installed and opens are really carried out.
Recorded* g_recorded ATELION_GUARDED_BY(g_mutex) = nullptr;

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
  // A slash before the colon rules a scheme out, so "/tmp/a:b" is a path. The cast is needed
  // because isalnum is undefined for negative values, which the bytes of UTF-8 text can be where
  // char is signed.
  return std::all_of(file.begin(), file.begin() + static_cast<long>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Starts `argv` detached (a session of its own, nobody waits for it), as the shell's
// opens outlive the program that asked for them.
Result<void> StartDetached(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
  // The program must be the first entry of argv, which the error text below also reads, so argv
  // may not be empty.
  process::ProcessOptions options;
  options.search_path = true;
  options.environment = environment;
  Result<void> started = process::start_detached(argv, options);
  // The caller gets a shell error in place of the process error's own code; the underlying reason
  // survives only in the message.
  if (!started.ok())
    return Error{kErrorNoAssociation, "无法启动程序[" + argv[0] + "]：" + started.error().message};
  return Success{};
}

// xdg-open's exit codes (xdg-utils) as the shell's failures.
constexpr int kOpenerFileMissing = 2;
constexpr int kOpenerNoMethod = 3;
constexpr int kOpenerActionFailed = 4;
// The descriptor on which the opener's wrapper reports the exit code.
constexpr int kVerdictFd = 3;

// Codes without a case of their own are shown as a number. One is 127, with which the wrapper
// shell reports that it found no xdg-open.
Error OpenerFailure(int exit_code) {
  switch (exit_code) {
    case kOpenerFileMissing:
      return Error{kErrorFileNotFound, kFileNotFoundText};
    case kOpenerNoMethod:
      return Error{kErrorNoAssociation, kNoAssociationText};
    case kOpenerActionFailed:
      return Error{kErrorNoAssociation, "为此文件设定的程序无法打开它。"};
    default:
      return Error{kErrorNoAssociation,
                   "xdg-open 无法打开此文件（退出代码 " + std::to_string(exit_code) + "）。"};
  }
}

// The exit code the wrapper wrote, once it came within the verdict's time; nothing while
// xdg-open still runs then (or when the wrapper ended without a word).
std::optional<int> ReadVerdict(int fd) {
  // Fixed once, before the loop, so that a poll interrupted by a signal waits only for the time
  // left. The steady clock keeps changes of the system time out of it.
  const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdictMs;
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR)
      continue;
    // Zero is the timeout and a negative value an error other than an interruption; neither gives
    // a verdict.
    if (polled <= 0)
      return std::nullopt;
    break;
  }
  // One byte more than is read, so the text always ends in a zero for atoi, which stops at the
  // newline: "3\n" gives 3.
  char text[16] = {};
  const fs::ReadOutcome got = fs::read_exact(fd, text, sizeof text - 1);
  // poll also wakes when the writing end closes, so an empty read means that the wrapper ended
  // without reporting.
  if (got.bytes == 0)
    return std::nullopt;
  return std::atoi(text);
}

// Hands `file` to xdg-open, detached as every open is, through a small shell that writes
// xdg-open's exit code to a pipe of ours; the opener itself does not get the pipe, so
// the program it starts cannot hold it.
Result<void> OpenWithOpener(const std::string& file, const std::vector<std::string>& environment) {
  int ends[2];
  // O_CLOEXEC keeps both ends out of programs that other threads start meanwhile; one holding the
  // writing end would keep the pipe open after the wrapper is gone.
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return Error{kErrorNoAssociation, "无法启动 xdg-open：无法建立管道。"};
  fs::UniqueFd verdict(ends[0]);
  fs::UniqueFd wrapper_end(ends[1]);
  process::ProcessOptions options;
  options.environment = environment;
  options.passed_fds = {{wrapper_end.get(), kVerdictFd}};
  // The file is an argument of its own, "$1", and not part of the script, so blanks, quotes or
  // dollar signs in its name are not read as shell syntax. The "sh" before it fills $0.
  const std::vector<std::string> argv = {"/bin/sh", "-c", "xdg-open \"$1\" 3>&-; echo $? >&3", "sh",
                                         file};
  Result<void> started = process::start_detached(argv, options);
  // Our copy of the writing end must go before the wait, or a wrapper that dies silently would
  // never close the pipe and the full time would pass.
  wrapper_end.reset();
  if (!started.ok())
    return Error{kErrorNoAssociation, "无法启动 xdg-open：" + started.error().message};
  const std::optional<int> exit_code = ReadVerdict(verdict.get());
  // No verdict counts as success, just as exit code 0 does.
  if (exit_code && *exit_code != 0)
    return OpenerFailure(*exit_code);
  return Success{};
}

}  // namespace

ShellRecorder::ShellRecorder() {
  platform::MutexLock lock(g_mutex);
  g_recorded = new Recorded();
}

ShellRecorder::~ShellRecorder() {
  platform::MutexLock lock(g_mutex);
  // Deleted under the lock, so that no open in another thread is adding to the record at that
  // moment.
  delete g_recorded;
  g_recorded = nullptr;
}

// Returns a copy made under the lock; opens recorded later do not appear in it.
std::vector<ShellOpen> ShellRecorder::opens() const {
  platform::MutexLock lock(g_mutex);
  return g_recorded ? g_recorded->opens : std::vector<ShellOpen>();
}

std::vector<std::vector<std::string>> ShellRecorder::environments() const {
  platform::MutexLock lock(g_mutex);
  return g_recorded ? g_recorded->environments : std::vector<std::vector<std::string>>();
}

std::vector<std::string> split_parameters(const std::string& parameters) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  // Tells an empty argument from no argument: a pair of quotes gives one empty part, while
  // repeated blanks give none.
  bool any = false;
  for (size_t i = 0; i < parameters.size();) {
    const char c = parameters[i];
    if (c == '\\') {
      // The whole run of backslashes is measured first, because its meaning depends on whether a
      // quote follows.
      const size_t end = parameters.find_first_not_of('\\', i);
      const size_t count = (end == std::string::npos ? parameters.size() : end) - i;
      any = true;
      i += count;
      if (i < parameters.size() && parameters[i] == '"') {
        // Three backslashes and a quote add one backslash and a literal quote, which is stepped
        // over here. Two add one backslash and leave the quote for the next turn, where it opens
        // or closes a group.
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
  // The last part has no blank after it to store it; an unclosed quote also ends here and keeps
  // its text.
  if (any)
    parts.push_back(current);
  return parts;
}

std::string quote_parameter(std::string_view argument) {
  std::string quoted = "\"";
  // Backslashes are held back until the next character shows whether they must be doubled. One
  // before a quote gives 1 * 2 + 1 = 3 and the quote; one before a letter stays one.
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
  return shell_execute(open, {});
}

Result<void> shell_execute(const ShellOpen& open, const std::vector<std::string>& environment) {
  namespace fs = std::filesystem;
  bool address = IsAddress(open.file);
  std::error_code ec;
  // Comes before the recorder, so a missing file fails in the same way while opens are being
  // recorded.
  if (!address && !fs::exists(open.file, ec))
    return Error{kErrorFileNotFound, kFileNotFoundText};
  {
    // The lock ends with this block: waiting for xdg-open can take seconds, and other threads must
    // not be held up for that long.
    platform::MutexLock lock(g_mutex);
    if (g_recorded) {
      g_recorded->opens.push_back(open);
      g_recorded->environments.push_back(environment);
      return Success{};
    }
  }
  // Folders can pass the X_OK test too, hence the check for a regular file; they go to xdg-open,
  // as do files opened with another verb.
  if (!address && (open.verb.empty() || open.verb == "open") &&
      ::access(open.file.c_str(), X_OK) == 0 && fs::is_regular_file(open.file, ec)) {
    std::vector<std::string> argv{open.file};
    for (auto& part : split_parameters(open.parameters))
      argv.push_back(part);
    return StartDetached(argv, environment);
  }
  return OpenWithOpener(open.file, environment);
}

bool is_dangerous_type(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The table is in lower case and compared exactly, so "A.EXE" has to become ".exe" first. Taking
  // unsigned char keeps negative values away from tolower.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension.empty())
    return false;
  // The whole extension must match: ".jsx" is not taken for ".js".
  return std::any_of(std::begin(kDangerousExtensions), std::end(kDangerousExtensions),
                     [&](const char* dangerous) { return extension == dangerous; });
}

}  // namespace platform::shell

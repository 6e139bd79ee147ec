// ChromiumProcess: the Chromium browser process with the DevTools pipe on its fds 3 and 4.
//
// The browser runs in a process group of its own (a platform/process holder: the group's
// id is the browser's pid), gets SIGKILL when the thread that started it dies
// (PR_SET_PDEATHSIG; start it from a thread that lives as long as the host, the main
// thread in practice), and its renderers and
// helpers die with it because they lose their parent's channel. stop() asks nothing of
// the protocol: it ends the group by its id, SIGTERM first, SIGKILL after a grace time.
// The browser's temporary files go to a folder of its own in the caller's temporary folder
// (its TMPDIR), removed once the group has ended, however it ended. Chromium puts the socket
// of its profile lock there, and a socket's path has at most 107 bytes: below a temporary
// folder too deep for it, the folder is made in a short one of the system's instead.
// What Chromium writes to standard error goes to the log (its own file in that folder
// when the caller names none), from which reason() reads why it failed or ended.
// Move-only. Thread: the one that started it; reason() from any.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"
#include "platform/result.h"
#include "platform/win/unique_fd.h"

namespace platform::web {

// How long the group may take to end after SIGTERM before it gets SIGKILL.
inline constexpr std::chrono::milliseconds kTerminateGraceMs{2000};
// The longest path a Unix socket may have (sun_path less its terminating zero).
inline constexpr std::size_t kSocketPathLimit = 107;
// What Chromium adds to its TMPDIR for the socket of its profile lock:
// "/org.chromium.Chromium.XXXXXX/SingletonSocket".
inline constexpr std::size_t kChromiumSocketTail = 45;
// The name of the browser's temporary folder: this, then six random characters.
inline constexpr const char* kTempFolderPrefix = "atelion-chromium-";
// The short folders tried, in order, when the caller's temporary folder is too deep.
inline constexpr const char* kShortTempFolders[] = {"/tmp", "/var/tmp", "/dev/shm"};
// The largest reason() gives, in bytes.
inline constexpr std::size_t kReasonLimitBytes = 1000;

class ChromiumProcess {
 public:
  // Starts `argv[0]` (an absolute path) with the arguments; stdout and stderr go to
  // `log_file` (or /dev/null when it is empty).
  static Result<ChromiumProcess> start(const std::vector<std::string>& argv,
                                       const std::filesystem::path& log_file);

  ChromiumProcess(ChromiumProcess&& other) noexcept = default;
  ChromiumProcess& operator=(ChromiumProcess&& other) noexcept;
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;
  ~ChromiumProcess();

  pid_t pid() const { return process_.pid(); }
  // The browser's temporary folder while it runs.
  const std::filesystem::path& temp_folder() const { return temp_folder_; }
  // Why Chromium failed or ended, in its own words: what it wrote of this run to its log
  // (chromium_reason); "" when it said nothing, or the log is gone with its folder.
  std::string reason() const;
  // The host's ends of the pipe: commands are written to `to_browser`, replies and
  // events read from `from_browser`.
  int to_browser() const { return to_browser_.get(); }
  int from_browser() const { return from_browser_.get(); }
  void close_pipe();

  // Waits up to `timeout` for the browser to end by itself; true when it did (reaped).
  bool wait_exit(std::chrono::milliseconds timeout);
  // Ends the whole group by its id and reaps the browser, leaving the pipe open: a reader
  // of the pipe then sees its end, and a sender fails, without the fds being closed under
  // them. Safe to call twice.
  void end_group();
  // end_group(), then closes the pipe. Safe to call twice.
  void stop();

 private:
  ChromiumProcess() = default;

  process::Process process_;
  win::UniqueFd to_browser_;
  win::UniqueFd from_browser_;
  std::filesystem::path temp_folder_;
  // Where standard error goes, and its size before this run (a named log is appended to).
  std::filesystem::path log_path_;
  std::uintmax_t log_start_ = 0;
  pid_t browser_pid_ = -1;  // kept after the reap, for reason()
};

// Chromium's reason in a text of its log: the messages of the fatal errors its browser
// process `browser` wrote from its main thread, else those of its errors there (the last
// three, in order, joined by a space); without either, the last line it printed that is no
// such log line. Its helpers' and other threads' lines (crash reporting, the system bus)
// are left out. At most kReasonLimitBytes.
std::string chromium_reason(std::string_view log, pid_t browser);

// The processes of a group that are still alive (zombies count as gone), from /proc.
std::vector<pid_t> live_group_members(pid_t group);

}  // namespace platform::web

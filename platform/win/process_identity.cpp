#include "platform/win/process_identity.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::win {
namespace {

// Reads the state letter and the start time of /proc/<pid>/stat; false when missing.
bool read_stat(ProcessId pid, char* state, std::uint64_t* start_time) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line))
    return false;
  // The command name is in parentheses and may hold spaces: fields follow the last ')'.
  auto close = line.rfind(')');
  if (close == std::string::npos)
    return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Field 3 is the state; field 22 the start time.
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field))
      return false;
    if (index == 3)
      *state = field.empty() ? '?' : field[0];
    if (index == 22)
      *start_time = std::stoull(field);
  }
  return true;
}

}  // namespace

ProcessIdentity current_process() {
  static const ProcessIdentity self = [] {
    ProcessIdentity identity;
    identity.pid = static_cast<ProcessId>(::getpid());
    char state = '?';
    read_stat(identity.pid, &state, &identity.start_time);
    return identity;
  }();
  // After a fork the cached identity is the parent's.
  if (self.pid != ::getpid()) {
    ProcessIdentity identity;
    identity.pid = static_cast<ProcessId>(::getpid());
    char state = '?';
    read_stat(identity.pid, &state, &identity.start_time);
    return identity;
  }
  return self;
}

ThreadId current_thread_id() {
  return static_cast<ThreadId>(::syscall(SYS_gettid));
}

bool is_alive(const ProcessIdentity& process) {
  if (process.pid <= 0)
    return false;
  char state = '?';
  std::uint64_t start_time = 0;
  if (!read_stat(process.pid, &state, &start_time))
    return false;
  return start_time == process.start_time && state != 'Z' && state != 'X';
}

bool thread_exists(ThreadId thread) {
  std::error_code error;
  return thread > 0 && std::filesystem::exists("/proc/" + std::to_string(thread), error);
}

}  // namespace platform::win

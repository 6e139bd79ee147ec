// Who a process is, beyond its number: pids are reused, so a table entry also keeps the
// process's start time (field 22 of /proc/<pid>/stat), and an entry whose process no
// longer runs with that start time is dead. Thread: any.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace platform::win {

struct ProcessIdentity {
  ProcessId pid = 0;
  std::uint64_t start_time = 0;
  bool operator==(const ProcessIdentity&) const = default;
};

ProcessIdentity current_process();
ThreadId current_thread_id();

// True while the process runs (a zombie counts as dead).
bool is_alive(const ProcessIdentity& process);

// True while a thread with this id exists on the machine.
bool thread_exists(ThreadId thread);

}  // namespace platform::win

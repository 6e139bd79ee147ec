// The two registry views of 64-bit Windows and where a key of each view is stored.
//
// A 32-bit process on a 64-bit system sees HKLM\Software\<x> stored under
// HKLM\Software\Wow6432Node\<x>; the 64-bit view (kKeyWow64_64Key) reaches the
// native key. A 64-bit process asks for the 32-bit view with kKeyWow64_32Key. The
// view is chosen anew by every call: a handle does not remember the flag it was
// opened with, so a child opened without the flag gets the process's own view.
//
// HKCR is HKLM\Software\Classes (the machine-wide classes; per-user classes are not
// merged in). Below it only the COM class tables are redirected, to
// HKLM\Software\Classes\Wow6432Node\<table>, as on Windows 7 and later; the rest of
// Classes is shared. HKCU is shared entirely.
//
// Thread: any. The bitness is process-wide and meant to be set once at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::registry {

enum class Bitness { k32, k64 };

// The predefined keys.
enum class Hive {
  kLocalMachine,  // HKEY_LOCAL_MACHINE: one per machine root
  kCurrentUser,   // HKEY_CURRENT_USER: one per user profile
  kClassesRoot,   // HKEY_CLASSES_ROOT: HKLM\Software\Classes
};

// The bitness of Windows itself (default k64). On a 32-bit system there is one view
// and the view flags are ignored.
void set_system_bitness(Bitness bitness);
Bitness system_bitness();

// The bitness this process runs as (default k64). A process that stands for a
// 32-bit program calls set_process_bitness(Bitness::k32) before it touches the
// registry. A 64-bit process on a 32-bit system counts as 32-bit.
void set_process_bitness(Bitness bitness);
Bitness process_bitness();

// Where a key lies in storage: the hive file (kLocalMachine or kCurrentUser) and
// the path of key names from that hive's root.
struct Location {
  Hive hive = Hive::kLocalMachine;
  std::vector<std::string> path;
};

// The stored location of `path` below `hive` for a call with `access` (its view
// flags) from this process. Fails with kErrorInvalidParameter when both view flags
// are given.
Result<Location> locate(Hive hive, std::vector<std::string> path, uint32_t access);

}  // namespace platform::registry

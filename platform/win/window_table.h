// The desktop's window table: one file under the desktop folder that every process of
// the desktop reads, so that window handles and attributes are the same for all.
//
// Writers serialise through an exclusive lock on "windows.lock" (flock, which the
// kernel drops when a process dies) and replace "windows.table" atomically by rename,
// so readers never need the lock and never see half a table. Entries of processes that
// no longer run are left out of every read and dropped at the next write.
// Thread: any; each call opens its own lock, so threads of one process exclude each
// other as processes do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/win/process_identity.h"
#include "platform/win/types.h"

namespace platform::win {

struct WindowRecord {
  Hwnd hwnd = kNoWindow;
  ProcessIdentity process;
  ThreadId thread = 0;
  std::string class_name;
  std::string title;
  Uint style = 0;
  Uint ex_style = 0;
  Hwnd parent = kNoWindow;
  Hwnd owner = kNoWindow;
  Rect rect;
  // Z order of top-level windows: the larger, the nearer the top.
  std::uint64_t z = 0;
  // Creation (or re-parenting) order: the order of children under one parent.
  std::uint64_t seq = 0;

  bool operator==(const WindowRecord&) const = default;
};

struct WindowTable {
  Hwnd next_handle = 0;
  Hwnd foreground = kNoWindow;
  std::uint64_t next_seq = 1;
  std::vector<WindowRecord> windows;

  WindowRecord* find(Hwnd hwnd);
  const WindowRecord* find(Hwnd hwnd) const;
  std::uint64_t top_z() const;
};

// Removes the windows and, with them, their descendants and the windows they own;
// returns every handle removed. The foreground is cleared when it was among them.
std::vector<Hwnd> erase_windows(WindowTable& table, const std::vector<Hwnd>& roots);

// The table's files lie in <desktop folder>/windows.*; tests give each run its own.
std::filesystem::path window_table_path();

// The table as it stands, without dead processes' entries. A missing file is an empty
// table; an unreadable or damaged one is an error.
Result<WindowTable> read_window_table();

// Reads the table under the writers' lock, lets `change` edit it, and writes it back
// when `change` returns true. Dead processes' entries are removed before `change` runs.
Result<void> update_window_table(const std::function<bool(WindowTable&)>& change);

// The table's byte form (exposed for tests of damaged files).
std::string encode_window_table(const WindowTable& table);
Result<WindowTable> decode_window_table(const std::string& bytes);

}  // namespace platform::win

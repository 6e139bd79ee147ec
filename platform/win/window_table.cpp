/*
 * Keeps the desktop's windows in one binary file and hands callers a decoded copy of it. A read
 * loads the bytes, decodes them and drops the windows of dead processes from the copy. An update
 * does the same under a mutex and a file lock, lets the caller's callback edit the table, and
 * replaces the file when the callback returns true. Encoder and decoder must go through the fields
 * in the same order, because the format carries no tags or record sizes. The handle and sequence
 * counters live in the table too, so they must be advanced inside an update.
 */
#include "platform/win/window_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/fs/fd_io.h"
#include "platform/fs/folders.h"
#include "platform/fs/lock_file.h"
#include "platform/fs/pending_file.h"
#include "platform/mutex.h"
#include "platform/win/errors.h"
#include "platform/win/unique_fd.h"

namespace platform::win {
namespace {

constexpr char kTableMagic[8] = {'A', 'T', 'W', 'I', 'N', 'T', 'B', '1'};
// The first handle a fresh desktop gives out; handles go up by 2, as on Windows.
constexpr Hwnd kFirstHandle = 0x00010010;
// A bound on texts read from the table, so a damaged file cannot ask for gigabytes.
constexpr std::uint32_t kMaxTableTextBytes = 1 << 20;
// Bounds the record count that a header may announce, so a damaged count is refused before the
// first record is read.
constexpr std::uint32_t kMaxTableWindows = 1 << 20;
// The table's lock file is the desktop owner's alone.
constexpr mode_t kTableLockMode = 0600;

// Least significant byte first, whatever the machine's own order: 0x00010010 is stored as the
// bytes 10 00 01 00. Reader::u32 is the inverse.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// The length counts bytes, not characters, and no terminator follows, so a text may hold a zero
// byte.
void put_text(std::string& out, const std::string& text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// Takes fields from front to back; a call that returns false ends the decoding, since the position
// of later fields is then unknown. It keeps a reference, so the string must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool u32(std::uint32_t* value) {
    // pos_ never passes the end, so this subtraction cannot wrap around; the other bounds checks
    // rely on the same rule.
    if (bytes_.size() - pos_ < 4)
      return false;
    *value = 0;
    for (int i = 0; i < 4; ++i)
      *value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool u64(std::uint64_t* value) {
    if (bytes_.size() - pos_ < 8)
      return false;
    *value = 0;
    for (int i = 0; i < 8; ++i)
      *value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool i32(int* value) {
    std::uint32_t raw = 0;
    if (!u32(&raw))
      return false;
    *value = static_cast<int>(raw);
    return true;
  }
  bool text(std::string* value) {
    std::uint32_t size = 0;
    // The announced size is held against both the limit and the bytes that remain before anything
    // is copied. A failure here can leave pos_ behind the length field.
    if (!u32(&size) || size > kMaxTableTextBytes || bytes_.size() - pos_ < size)
      return false;
    value->assign(bytes_, pos_, size);
    pos_ += size;
    return true;
  }
  bool raw(char* out, std::size_t size) {
    if (bytes_.size() - pos_ < size)
      return false;
    std::memcpy(out, bytes_.data() + pos_, size);
    pos_ += size;
    return true;
  }
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

Error table_error(const std::string& what) {
  return Error{kErrorTableIo, what};
}

// Keeps one liveness answer per process for the length of one read. Answers the
// threads of the windows dropped.
std::vector<ThreadId> drop_dead(WindowTable& table) {
  // The start time is part of the key because the system reuses pids: the same number with another
  // start time is another process.
  std::map<std::pair<ProcessId, std::uint64_t>, bool> alive;
  std::vector<Hwnd> dead;
  std::vector<ThreadId> threads;
  const ProcessIdentity self = current_process();
  for (const auto& window : table.windows) {
    const auto key = std::make_pair(window.process.pid, window.process.start_time);
    auto found = alive.find(key);
    if (found == alive.end()) {
      bool live = window.process == self || is_alive(window.process);
      found = alive.emplace(key, live).first;
    }
    if (!found->second) {
      dead.push_back(window.hwnd);
      if (std::find(threads.begin(), threads.end(), window.thread) == threads.end())
        threads.push_back(window.thread);
    }
  }
  // Erased after the loop, since erasing inside it would invalidate the iteration. Children and
  // owned windows go too, even those of live processes, but `threads` names only threads of the
  // dead ones.
  if (!dead.empty())
    erase_windows(table, dead);
  return threads;
}

Result<std::string> read_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // No table yet: an empty desktop.
    if (errno == ENOENT)
      return std::string();
    return table_error("cannot open " + path.string() + ": " + std::strerror(errno));
  }
  std::string bytes;
  if (int err = fs::read_to_end(fd.get(), bytes); err != 0)
    return table_error("cannot read " + path.string() + ": " + std::strerror(err));
  return bytes;
}

// Threads of this process also exclude each other by this mutex: flock is per open file
// description, which already separates them, but this keeps the order simple to reason about.
// It guards the table file, no memory.
platform::Mutex& process_writer_mutex() {
  static platform::Mutex mutex;
  return mutex;
}

}  // namespace

WindowRecord* WindowTable::find(Hwnd hwnd) {
  for (auto& window : windows)
    if (window.hwnd == hwnd)
      return &window;
  return nullptr;
}

const WindowRecord* WindowTable::find(Hwnd hwnd) const {
  // The non-const overload only reads, so the cast modifies nothing, and the result is const
  // again.
  return const_cast<WindowTable*>(this)->find(hwnd);
}

std::vector<Hwnd> erase_windows(WindowTable& table, const std::vector<Hwnd>& roots) {
  std::vector<Hwnd> removed;
  std::vector<Hwnd> pending = roots;
  while (!pending.empty()) {
    Hwnd hwnd = pending.back();
    pending.pop_back();
    // A window can be reached twice, as child and as owned window or through a repeated root.
    // Skipping it here also ends the walk if the links form a ring.
    if (std::find(removed.begin(), removed.end(), hwnd) != removed.end())
      continue;
    // Recorded whether or not the table has such a row, so the result can name a root that was
    // already gone.
    removed.push_back(hwnd);
    for (const auto& window : table.windows)
      if (window.parent == hwnd || window.owner == hwnd)
        pending.push_back(window.hwnd);
  }
  // The rows go only after the walk, which needs their parent and owner links to find the rest.
  std::erase_if(table.windows, [&](const WindowRecord& window) {
    return std::find(removed.begin(), removed.end(), window.hwnd) != removed.end();
  });
  if (std::find(removed.begin(), removed.end(), table.foreground) != removed.end())
    table.foreground = kNoWindow;
  return removed;
}

std::uint64_t WindowTable::top_z() const {
  // An empty table gives 0, so the first top-level window gets z 1.
  std::uint64_t top = 0;
  for (const auto& window : windows)
    top = std::max(top, window.z);
  return top;
}

std::filesystem::path window_table_path() {
  return fs::desktop_folder() / "windows.table";
}

std::string encode_window_table(const WindowTable& table) {
  std::string out(kTableMagic, sizeof kTableMagic);
  // With the 8 magic bytes the header takes 8 + 4 + 4 + 8 + 4 = 28 bytes; the records follow
  // without padding.
  put_u32(out, table.next_handle);
  put_u32(out, table.foreground);
  put_u64(out, table.next_seq);
  put_u32(out, static_cast<std::uint32_t>(table.windows.size()));
  for (const auto& window : table.windows) {
    put_u32(out, window.hwnd);
    put_u32(out, static_cast<std::uint32_t>(window.process.pid));
    put_u64(out, window.process.start_time);
    put_u32(out, static_cast<std::uint32_t>(window.thread));
    put_text(out, window.class_name);
    put_text(out, window.title);
    put_u32(out, window.style);
    put_u32(out, window.ex_style);
    put_u32(out, window.parent);
    put_u32(out, window.owner);
    // Edges may be negative: -1 is stored as 0xFFFFFFFF, and Reader::i32 turns it back into -1.
    put_u32(out, static_cast<std::uint32_t>(window.rect.left));
    put_u32(out, static_cast<std::uint32_t>(window.rect.top));
    put_u32(out, static_cast<std::uint32_t>(window.rect.right));
    put_u32(out, static_cast<std::uint32_t>(window.rect.bottom));
    put_u64(out, window.z);
    put_u64(out, window.seq);
  }
  return out;
}

Result<WindowTable> decode_window_table(const std::string& bytes) {
  WindowTable table;
  // The default table has next_handle 0, which update_window_table replaces with kFirstHandle
  // before a caller can take a handle.
  if (bytes.empty())
    return table;
  Reader in(bytes);
  char magic[sizeof kTableMagic];
  std::uint32_t count = 0;
  if (!in.raw(magic, sizeof magic) || std::memcmp(magic, kTableMagic, sizeof magic) != 0)
    return table_error("the window table has an unknown format");
  if (!in.u32(&table.next_handle) || !in.u32(&table.foreground) || !in.u64(&table.next_seq) ||
      !in.u32(&count) || count > kMaxTableWindows)
    return table_error("the window table is damaged");
  for (std::uint32_t i = 0; i < count; ++i) {
    WindowRecord window;
    std::uint32_t pid = 0;
    std::uint32_t thread = 0;
    if (!in.u32(&window.hwnd) || !in.u32(&pid) || !in.u64(&window.process.start_time) ||
        !in.u32(&thread) || !in.text(&window.class_name) || !in.text(&window.title) ||
        !in.u32(&window.style) || !in.u32(&window.ex_style) || !in.u32(&window.parent) ||
        !in.u32(&window.owner) || !in.i32(&window.rect.left) || !in.i32(&window.rect.top) ||
        !in.i32(&window.rect.right) || !in.i32(&window.rect.bottom) || !in.u64(&window.z) ||
        !in.u64(&window.seq))
      return table_error("the window table is damaged");
    window.process.pid = static_cast<ProcessId>(pid);
    window.thread = static_cast<ThreadId>(thread);
    table.windows.push_back(std::move(window));
  }
  // Bytes left over mean that the count and the records disagree, so the whole table is refused
  // rather than read in part.
  if (!in.at_end())
    return table_error("the window table is damaged");
  return table;
}

Result<WindowTable> read_window_table() {
  auto bytes = read_file(window_table_path());
  if (!bytes.ok())
    return bytes.error();
  auto table = decode_window_table(bytes.value());
  if (!table.ok())
    return table.error();
  // Changes this copy only. The returned threads are ignored, because socket files are removed
  // only in update_window_table, under the lock.
  drop_dead(table.value());
  return table;
}

Result<void> update_window_table(const std::function<bool(WindowTable&)>& change) {
  platform::MutexLock guard(process_writer_mutex());
  auto folder = fs::desktop_folder();
  if (!fs::ensure_folder(folder))
    return table_error("cannot create " + folder.string());
  // Held until the function returns, so no other writer can come between the read below and the
  // replacement. `change` runs under it too and must not call update_window_table, which would
  // wait for the lock its own caller holds.
  Result<fs::LockFile> lock =
      fs::LockFile::acquire(folder / "windows.lock", fs::kWaitForever, kTableLockMode);
  if (!lock.ok())
    return table_error("cannot lock the table: " + lock.error().message);
  auto stored = read_file(window_table_path());
  if (!stored.ok())
    return stored.error();
  auto table = decode_window_table(stored.value());
  if (!table.ok())
    return table.error();
  // The sockets that the threads of dead processes left behind go with their windows.
  for (ThreadId thread : drop_dead(table.value())) {
    // The number may meanwhile belong to a new, living thread, whose socket has the same name and
    // must stay.
    if (thread_exists(thread))
      continue;
    std::error_code ignored;
    std::filesystem::remove(folder / "threads" / (std::to_string(thread) + ".sock"), ignored);
  }
  // 0 marks a table that has given out no handle yet; it cannot be a handle itself, as it stands
  // for no window.
  if (table.value().next_handle == 0)
    table.value().next_handle = kFirstHandle;
  // Nothing is written then, not even the removal of dead windows; the next update finds and drops
  // them again.
  if (!change(table.value()))
    return Success{};

  // The table is runtime state of the desktop session: whole for every reader, not forced
  // to the disk (platform/fs/pending_file.h).
  auto path = window_table_path();
  fs::PendingFileOptions options;
  options.durability = fs::Durability::kUnsynced;
  Result<void> written = fs::rewrite_file(path, encode_window_table(table.value()), options);
  if (!written.ok())
    return table_error("cannot replace " + path.string() + ": " + written.error().message);
  return Success{};
}

}  // namespace platform::win

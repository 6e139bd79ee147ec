/*
 * Keeps the desktop's clipboard in a file shared between processes, and beside it a list of
 * registered format names. Clipboard::open takes a lock without waiting and loads the store into
 * memory; empty and set_data change only that copy, and close writes it back, releases the lock
 * and tells the viewers. The lock is held from open to close, so one opener at a time sees and
 * changes the store. File lists are put on the clipboard as a drop block, which drag_query_files
 * takes apart again.
 */
#include "platform/win/clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/fs/fd_io.h"
#include "platform/fs/folders.h"
#include "platform/fs/whole_file.h"
#include "platform/fs/win_error.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/win/clipboard_viewers.h"
#include "platform/win/errors.h"
#include "platform/win/file_drop_block.h"

namespace platform::win {
namespace {

namespace fs = platform::fs;

// The clipboard's files are the desktop owner's alone.
constexpr mode_t kDesktopFileMode = 0600;
// All eight bytes, the ending zero included, are written and compared.
constexpr char kStoreMagic[8] = {'A', 'T', 'C', 'L', 'I', 'P', '1', '\0'};

Error clipboard_error(const std::string& what) {
  return Error{kErrorClipboardIo, what};
}

// Reads errno, so it must be called before anything else can change it; callers holding an error
// number set errno first.
Error errno_error(const std::string& what) {
  return clipboard_error(what + ": " + std::strerror(errno));
}

std::filesystem::path store_path() {
  return fs::desktop_folder() / "clipboard.data";
}

// Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads what put_u32 wrote, from the highest byte down. `at` moves on only when all four bytes
// were there.
bool get_u32(std::string_view bytes, std::size_t& at, std::uint32_t& value) {
  if (bytes.size() < at + 4)
    return false;
  value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  at += 4;
  return true;
}

// The formats are stored in the order they were offered in.
std::string encode_store(Hwnd owner, const std::map<Uint, std::string>& data,
                         const std::vector<Uint>& order) {
  // The layout is the magic, owner and count (16 bytes), then format, size and bytes for each
  // entry: one format of 3 bytes makes 16 + 8 + 3 = 27. The count comes from `data` and the
  // entries from `order`, so both must hold the same formats.
  std::string out(kStoreMagic, sizeof kStoreMagic);
  put_u32(out, owner);
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  for (Uint format : order) {
    const std::string& bytes = data.at(format);
    put_u32(out, format);
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
  }
  return out;
}

// On damage the output arguments may already hold some entries, so the caller must drop them.
Result<void> decode_store(std::string_view bytes, Hwnd& owner, std::map<Uint, std::string>& data,
                          std::vector<Uint>& order) {
  if (bytes.empty())
    return Success{};  // nothing was ever copied
  const Error damaged = clipboard_error("the clipboard store is damaged");
  if (bytes.size() < sizeof kStoreMagic ||
      std::memcmp(bytes.data(), kStoreMagic, sizeof kStoreMagic) != 0)
    return damaged;
  std::size_t at = sizeof kStoreMagic;
  std::uint32_t count = 0;
  if (!get_u32(bytes, at, owner) || !get_u32(bytes, at, count))
    return damaged;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t format = 0;
    std::uint32_t size = 0;
    // get_u32 leaves `at` within the bytes, so the subtraction cannot wrap below zero. Comparing
    // the rest with the size also avoids a sum that could overflow.
    if (!get_u32(bytes, at, format) || !get_u32(bytes, at, size) ||
        size > kMaxClipboardFormatBytes || bytes.size() - at < size)
      return damaged;
    // A format stored twice keeps its first place and takes the later bytes, so `order` never
    // names one twice.
    if (data.count(format) == 0)
      order.push_back(format);
    data[format] = std::string(bytes.substr(at, size));
    at += size;
  }
  // Bytes left over after the last entry count as damage too.
  if (at != bytes.size())
    return damaged;
  return Success{};
}

// Locks the desktop's file `name` (made, the desktop owner's alone, when missing).
Result<fs::LockFile> lock_desktop_file(const std::string& name, std::chrono::milliseconds wait) {
  auto folder = fs::desktop_folder();
  if (!fs::ensure_folder(folder))
    return clipboard_error("cannot create " + folder.string());
  return fs::LockFile::acquire(folder / name, wait, kDesktopFileMode);
}

Result<std::string> read_all(int fd) {
  std::string bytes;
  if (::lseek(fd, 0, SEEK_SET) < 0)
    return errno_error("cannot read the clipboard formats");
  if (int err = fs::read_to_end(fd, bytes); err != 0) {
    errno = err;
    return errno_error("cannot read the clipboard formats");
  }
  return bytes;
}

}  // namespace

// A format's number is its line in the list plus kFirstRegisteredFormat, so the third name gets
// kFirstRegisteredFormat + 2. Lines must therefore never be removed or reordered, and a name with
// a line break is refused because it would shift the numbers after it. The lock stays held from
// reading to appending, so two processes cannot give one number to different names.
Result<Uint> register_clipboard_format(std::string_view name) {
  if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos)
    return Error{kErrorInvalidParameter, "no clipboard format name"};
  // The list is kept in the locked file itself.
  auto file = lock_desktop_file("clipboard.formats", fs::kWaitForever);
  if (!file.ok())
    return clipboard_error("cannot lock the clipboard formats: " + file.error().message);
  const int fd = file.value().fd();
  auto known = read_all(fd);
  if (!known.ok())
    return known.error();
  std::istringstream lines(known.value());
  std::string line;
  Uint number = kFirstRegisteredFormat;
  for (; std::getline(lines, line); ++number) {
    if (text::equals_ignore_case(line, name))
      return number;
  }
  // Checked only after the search, so names already registered are still found when the numbers
  // have run out.
  if (number > 0xFFFF)
    return clipboard_error("no clipboard format number left");
  std::string entry = std::string(name) + "\n";
  if (::lseek(fd, 0, SEEK_END) < 0)
    return errno_error("cannot register the clipboard format");
  if (int err = fs::write_all(fd, entry); err != 0) {
    errno = err;
    return errno_error("cannot register the clipboard format");
  }
  return number;
}

// Fails at once when another holder has the lock, with an access-denied error that callers can
// tell from an I/O failure. A store file that does not exist is an empty clipboard; one that
// exists but cannot be read or decoded is an error.
Result<Clipboard> Clipboard::open(Hwnd owner) {
  auto lock = lock_desktop_file("clipboard.lock", fs::kNoWait);
  if (!lock.ok()) {
    if (lock.error().code == fs::ERROR_SHARING_VIOLATION)
      return Error{kErrorAccessDenied, "the clipboard is open elsewhere"};
    return clipboard_error("cannot lock the clipboard: " + lock.error().message);
  }
  Clipboard clipboard;
  clipboard.lock_ = std::move(lock.value());
  clipboard.opener_ = owner;
  auto stored = fs::read_whole_file(store_path());
  if (stored.ok()) {
    auto decoded =
        decode_store(stored.value(), clipboard.owner_, clipboard.data_, clipboard.order_);
    if (!decoded.ok())
      return decoded.error();
  } else if (std::filesystem::exists(store_path())) {
    return clipboard_error("cannot read the clipboard: " + stored.error().message);
  }
  return clipboard;
}

Clipboard& Clipboard::operator=(Clipboard&& other) noexcept {
  // The target's own unsaved changes are written by close before its fields are replaced.
  // Assigning to itself must not get that far, as it would give up the lock.
  if (this != &other) {
    // The lock goes in any case; a failed store write is only reported by an explicit close.
    (void)close();
    lock_ = std::move(other.lock_);
    opener_ = other.opener_;
    owner_ = other.owner_;
    data_ = std::move(other.data_);
    order_ = std::move(other.order_);
    changed_ = other.changed_;
  }
  return *this;
}

Clipboard::~Clipboard() {
  // The lock goes in any case; a failed store write is only reported by an explicit close.
  (void)close();
}

// Ownership passes to the opener here and nowhere else: set_data alone leaves the stored owner in
// place.
void Clipboard::empty() {
  data_.clear();
  order_.clear();
  owner_ = opener_;
  changed_ = true;
}

// Setting a format again replaces its bytes but keeps its place in the order.
void Clipboard::set_data(Uint format, std::string bytes) {
  if (data_.count(format) == 0)
    order_.push_back(format);
  data_[format] = std::move(bytes);
  changed_ = true;
}

// The order of offering decides, not that of `wanted`: with 13 and then 1 on offer, wanting {1,
// 13} gives 13. The result is 0 for an empty clipboard and -1 when it holds none of the wanted
// formats.
int Clipboard::priority_format(std::span<const Uint> wanted) const {
  if (order_.empty())
    return 0;
  for (Uint format : order_)
    if (std::find(wanted.begin(), wanted.end(), format) != wanted.end())
      return static_cast<int>(format);
  return -1;
}

// nullopt means the format is not there; a format set with no bytes gives "".
std::optional<std::string> Clipboard::get_data(Uint format) const {
  auto found = data_.find(format);
  if (found == data_.end())
    return std::nullopt;
  return found->second;
}

// Without the lock there is nothing to do, so a second call, such as the destructor's after an
// explicit close, succeeds and writes nothing. The change is counted while the lock is still held.
Result<void> Clipboard::close() {
  if (!lock_.held())
    return Success{};
  Result<void> written = Success{};
  const bool changed = changed_;
  if (changed) {
    written = fs::write_whole_file_atomically(store_path(), encode_store(owner_, data_, order_));
    if (written.ok())
      detail::count_clipboard_change();
  }
  changed_ = false;
  lock_.release();
  if (!written.ok())
    return clipboard_error("cannot write the clipboard: " + written.error().message);
  // Told only after the release, since a viewer that opens the clipboard in response would
  // otherwise find it locked.
  if (changed)
    detail::tell_clipboard_viewers();
  return Success{};
}

// Takes the list's offset from byte 0 of the header and the wide flag from byte 16. The offset
// must lie past the header and within the block.
Result<std::vector<std::string>> drag_query_files(std::string_view drop_block) {
  const Error no_list{kErrorInvalidParameter, "the block is no file list"};
  std::size_t at = 0;
  std::uint32_t offset = 0;
  std::uint32_t wide = 0;
  if (drop_block.size() < kDropFilesHeaderBytes || !get_u32(drop_block, at, offset))
    return no_list;
  at = 16;
  if (!get_u32(drop_block, at, wide) || offset < kDropFilesHeaderBytes ||
      offset > drop_block.size())
    return no_list;
  std::vector<std::string> paths;
  std::string_view list = drop_block.substr(offset);
  const std::size_t unit = wide ? 2 : 1;
  std::size_t start = 0;
  // With narrow text "a\0b\0\0" the zero at 1 ends "a", the one at 3 ends "b", and the one at 4
  // stands where a name would start, so the list is complete. Wide text goes in steps of two
  // bytes, so the zero halves of two neighbouring characters are not taken for an end.
  for (std::size_t i = 0; i + unit <= list.size(); i += unit) {
    const bool zero = list[i] == '\0' && (unit == 1 || list[i + 1] == '\0');
    if (!zero)
      continue;
    if (i == start)
      return paths;  // the empty name that ends the list
    std::string_view name = list.substr(start, i - start);
    paths.push_back(wide ? text::utf16_to_utf8(text::utf16_from_le_bytes(name))
                         : text::ansi_to_utf8(name).text);
    start = i + unit;
  }
  return no_list;  // the list never ended
}

Result<void> put_files_on_clipboard(Hwnd owner, const std::vector<std::filesystem::path>& files) {
  Result<Clipboard> clipboard = Clipboard::open(owner);
  if (!clipboard.ok())
    return clipboard.error();
  clipboard.value().empty();
  std::vector<std::string> paths;
  for (const std::filesystem::path& file : files)
    paths.push_back(file.string());
  clipboard.value().set_data(CF_HDROP, file_drop_block(paths));
  // Closed explicitly so that a failed write reaches the caller; the destructor would drop the
  // error.
  return clipboard.value().close();
}

}  // namespace platform::win

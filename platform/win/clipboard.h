// The desktop's clipboard: one store that every process of the desktop shares, as the
// Windows clipboard is shared by the programs of a session.
//
// The data lies in <desktop folder>/clipboard.data and is replaced atomically when a
// holder that changed it closes, so a reader never sees half of it. One holder at a time
// has it open anywhere on the desktop: the holder keeps an exclusive flock on
// <desktop folder>/clipboard.lock, which the kernel drops when a process dies. Formats
// keep their Windows numbers; registered ones are numbered from 0xC000 by name in
// <desktop folder>/clipboard.formats, the same in every process.
// Thread: any; a Clipboard holder belongs to the thread that opened it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/lock_file.h"
#include "platform/result.h"
#include "platform/win/types.h"

namespace platform::win {

// Standard formats (Windows numbers).
inline constexpr Uint CF_TEXT = 1;
inline constexpr Uint CF_UNICODETEXT = 13;
inline constexpr Uint CF_HDROP = 15;
// The first number RegisterClipboardFormat hands out.
inline constexpr Uint kFirstRegisteredFormat = 0xC000;
// A clipboard format holds at most this much, so a damaged store cannot make a reader
// allocate without bound.
inline constexpr std::size_t kMaxClipboardFormatBytes = 64 * 1024 * 1024;

// RegisterClipboardFormat: the number of the named format, the same in every process
// of the desktop; names compare without regard to case.
Result<Uint> register_clipboard_format(std::string_view name);

// An open clipboard (OpenClipboard ... CloseClipboard). Move-only.
class Clipboard {
 public:
  // OpenClipboard: kErrorAccessDenied while another holder, in any process, has it open.
  static Result<Clipboard> open(Hwnd owner);

  Clipboard(Clipboard&& other) noexcept = default;
  Clipboard& operator=(Clipboard&& other) noexcept;
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  // Closes it as close() does; a failed write is lost then.
  ~Clipboard();

  // EmptyClipboard: every format is dropped and the holder's window becomes the owner.
  void empty();
  // SetClipboardData: the bytes are copied into the store.
  void set_data(Uint format, std::string bytes);
  // GetClipboardData: nullopt when the clipboard holds no such format.
  std::optional<std::string> get_data(Uint format) const;
  // EnumClipboardFormats: the formats in the order they were offered in (a format set
  // again keeps its place).
  const std::vector<Uint>& formats() const { return order_; }
  // GetPriorityClipboardFormat: of the offered formats, the first (in offer order) that
  // `wanted` lists; 0 for an empty clipboard, -1 when it holds none of them.
  int priority_format(std::span<const Uint> wanted) const;
  // The window that last emptied it (GetClipboardOwner).
  Hwnd owner() const { return owner_; }

  // CloseClipboard: writes the store when it changed and lets the next holder in; after a
  // change the clipboard viewers hear of it (clipboard_viewers.h).
  Result<void> close();

 private:
  Clipboard() = default;

  fs::LockFile lock_;
  Hwnd opener_ = kNoWindow;
  Hwnd owner_ = kNoWindow;
  std::map<Uint, std::string> data_;
  std::vector<Uint> order_;
  bool changed_ = false;
};

// Empties the clipboard for `owner` and puts the file list on it (CF_HDROP, wide names),
// as a program copying files does; the viewers hear of it.
Result<void> put_files_on_clipboard(Hwnd owner, const std::vector<std::filesystem::path>& files);

// DragQueryFile over a CF_HDROP block: the paths of its list (wide or ANSI, as the
// header says), in order. Error kErrorInvalidParameter for a block that is no file list.
Result<std::vector<std::string>> drag_query_files(std::string_view drop_block);

}  // namespace platform::win

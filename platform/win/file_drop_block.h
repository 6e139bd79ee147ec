// The CF_HDROP file list a program puts on the clipboard when it copies files: a DROPFILES
// header (the list's offset, a point, "not in the client area", wide names), each path in
// UTF-16LE with its zero, then the empty name that ends the list. drag_query_files
// (clipboard.h) reads it back. Thread: any.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::win {

// The DROPFILES header in front of the list.
inline constexpr std::size_t kDropFilesHeaderBytes = 20;

// The block for UTF-8 `paths`, in order.
std::string file_drop_block(const std::vector<std::string>& paths);

}  // namespace platform::win

// The recycle folder of shell-style deletes: what the user deletes is moved there, not
// destroyed, so it can be put back by hand.
//
// <root>/c/$Recycle.Bin/<user>/ holds each deleted file or folder under its own name,
// or "<stem> (2)<ext>", "<stem> (3)<ext>" ... when that is taken, and the index
// "recycled.txt" gets one line per item: stored name, TAB, original path, TAB, the
// local time of the delete, LF (UTF-8, appended in one write so that processes do not
// mix their lines).
// Thread: any.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform::fs {

// <root>/c/$Recycle.Bin/<user name>.
std::filesystem::path recycle_folder();

// The index file of the recycle folder.
inline constexpr const char* kRecycleIndexName = "recycled.txt";

// Moves `path` (a file or a folder) into the recycle folder, made when missing, and
// gives where it went. The rules of move_file hold: a file held open without
// FILE_SHARE_DELETE stays (ERROR_SHARING_VIOLATION); read-only files are moved and stay
// read-only; across file systems the item is copied first and removed afterwards.
Result<std::filesystem::path> move_to_recycle_folder(const std::filesystem::path& path);

}  // namespace platform::fs

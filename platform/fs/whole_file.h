// Reading a whole file, and rewriting one atomically, through the layer's rules.
//
// A rewrite goes through the layer's one writer, PendingFile (pending_file.h), which the
// profile and registry stand-ins, the window table, drawings, plots and downloads share:
// the new bytes are synced under a temporary name and renamed onto the target, so a
// reader in any process sees the old content or the new, never a mix, and a crash leaves
// one of the two.
// Thread: any.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::fs {

// The bytes of `path`, opened for reading with FILE_SHARE_READ | FILE_SHARE_WRITE.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces the content of `path` with `bytes` (creating it when missing; its folder must
// exist). An existing target keeps its permissions. ERROR_ACCESS_DENIED for a read-only
// target or a folder, ERROR_SHARING_VIOLATION while it is open anywhere without
// FILE_SHARE_WRITE, ERROR_INVALID_NAME for a new name Windows refuses.
Result<void> write_whole_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform::fs

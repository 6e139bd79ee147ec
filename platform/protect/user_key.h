// The current user's protection key and its file.
//
// The file is made once, race-free between processes: the key is written to a
// private temporary file that is then hard-linked to the final name, which fails when
// another process got there first; then everyone uses the file that won. A file
// that is not a key file of this format is reported, never replaced: replacing it
// would lose every secret sealed under the old key.
//
// File: "ATPK", version 1, 32 key bytes (37 bytes), mode 0600.
// Thread: any.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace platform::protect {

inline constexpr size_t kKeyBytes = 32;
using UserKey = std::array<uint8_t, kKeyBytes>;

// The key stored in `file`, made first when the file does not exist.
Result<UserKey> load_or_make_user_key(const std::filesystem::path& file);

// The key stored in `file`; kErrorInvalidData when there is none yet, so that
// opening a blob never makes a key.
Result<UserKey> load_user_key(const std::filesystem::path& file);

}  // namespace platform::protect

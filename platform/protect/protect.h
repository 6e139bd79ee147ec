// Data protection for the current user: what the Windows data-protection calls
// (CryptProtectData / CryptUnprotectData, no entropy, no prompt) do for the system's
// stored passwords.
//
// Bytes are sealed with AES-256-GCM under a key that belongs to the user profile:
// a random key made on first use in the file key_file() (mode 0600), shared by every
// process of that user. A blob made under one user's key does not open under
// another's, and any change to a blob makes it fail to open; both fail with
// kErrorInvalidData, and callers then keep the stored text as it was.
//
// Blob: "ATPD", version 1, 12-byte nonce, ciphertext, 16-byte tag; magic and version
// are authenticated with the data.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/protect/protect_errors.h"
#include "platform/result.h"

namespace platform::protect {

// <app data>/Microsoft/Protect/atelion-user.key: the current user's key.
std::filesystem::path key_file();

// Seals `plain` for the current user, making the user's key when there is none yet.
// Two calls with the same bytes give different blobs.
Result<std::vector<uint8_t>> protect_data(std::span<const uint8_t> plain);

// Opens a blob made by protect_data for the current user.
Result<std::vector<uint8_t>> unprotect_data(std::span<const uint8_t> blob);

// While one lives, the calls above on its thread read the user's key file only once
// (a file of many protected records would read it per record) and draw their random
// nonces many at a time, each still used once. The key is wiped when it ends. Scopes
// nest; the outermost one holds the key.
class KeyReadOnce {
 public:
  KeyReadOnce();
  ~KeyReadOnce();
  KeyReadOnce(const KeyReadOnce&) = delete;
  KeyReadOnce& operator=(const KeyReadOnce&) = delete;
};

}  // namespace platform::protect

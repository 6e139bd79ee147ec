// Windows share modes across processes, kept as open-file-description locks.
//
// Every open made through the layer holds shared (read) locks on a few bytes far past
// any real data: one byte per access it has (read, write, delete) and one byte per
// sharing it refuses. An open conflicts with another when it wants an access the other
// does not share, or refuses a sharing for an access the other has; F_OFD_GETLK on the
// bytes tells whether another open description, in any process, holds such a lock.
// The locks are taken first and checked afterwards, so of two conflicting opens racing
// each other at least one sees the other: two opens that conflict never both succeed.
// Locks vanish when the description is closed, also when a process dies.
// Internal to platform/fs. Thread: any.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace platform::fs::detail {

// The access classes of Windows sharing (bit values of this layer, not Windows').
inline constexpr unsigned kShareClassRead = 1;
inline constexpr unsigned kShareClassWrite = 2;
inline constexpr unsigned kShareClassDelete = 4;

// Takes the locks of an open of `fd` (a descriptor opened for reading) with the access
// classes `access` and the shared classes `share`, then checks them against every other
// open description of the file. On a conflict the locks are dropped and the call fails
// with ERROR_SHARING_VIOLATION.
Result<void> claim_share_mode(int fd, unsigned access, unsigned share);

}  // namespace platform::fs::detail

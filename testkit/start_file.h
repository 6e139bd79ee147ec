// For peer programs that a test starts several of at once: each waits for a start file
// the test makes once all are running, so that they begin together.
// Thread: any.
#pragma once

#include <chrono>
#include <filesystem>

namespace tests {

// How long a peer waits for its start file before it gives up.
inline constexpr std::chrono::seconds kStartWaitLimit{20};

// Waits until `file` exists, looking every `poll`; false when it has not appeared within
// `limit`.
bool WaitForStartFile(const std::filesystem::path& file, std::chrono::microseconds poll,
                      std::chrono::seconds limit = kStartWaitLimit);

}  // namespace tests

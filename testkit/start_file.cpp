/*
 * Holds a peer program back by polling for a file; the file is looked for before the clock, so one
 * already there succeeds whatever the limit.
 */
#include "testkit/start_file.h"

#include <thread>

namespace tests {

bool WaitForStartFile(const std::filesystem::path& file, std::chrono::microseconds poll,
                      std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace tests

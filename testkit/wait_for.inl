#pragma once

#include <chrono>
#include <thread>

namespace tests {

// How often WaitFor looks again.
inline constexpr int kWaitForPollMs = 5;

template <class Predicate>
bool WaitFor(Predicate done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitForPollMs));
  }
}

}  // namespace tests

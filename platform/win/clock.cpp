/*
 * Answers the time from one of two sources, picked by an atomic flag on each call: the steady
 * clock, counted from its first use, or a counter that tests move by hand.
 */
#include "platform/win/clock.h"

#include <atomic>
#include <chrono>

#include "platform/win/wake_threads.h"

namespace platform::win {
namespace {

std::atomic<bool> virtual_in_use{false};
std::atomic<std::uint64_t> virtual_now_ms{0};

std::uint64_t steady_ms() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
}

}  // namespace

std::uint64_t clock_ms() {
  return virtual_in_use ? virtual_now_ms.load() : steady_ms();
}

std::uint32_t tick_count() {
  return static_cast<std::uint32_t>(clock_ms());
}

void use_virtual_clock() {
  // The value is stored before the flag is raised, so a thread that sees the flag finds the frozen
  // time and not an old counter.
  virtual_now_ms = steady_ms();
  virtual_in_use = true;
}

void use_real_clock() {
  virtual_in_use = false;
  detail::wake_all_threads();
}

bool virtual_clock_in_use() {
  return virtual_in_use;
}

void advance_virtual_clock(std::uint64_t ms) {
  virtual_now_ms += ms;
  detail::wake_all_threads();
}

}  // namespace platform::win

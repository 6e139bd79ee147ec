// The message clock: GetTickCount's milliseconds, and what timers are measured in.
//
// By default it follows the steady clock. A test switches it to a virtual clock that
// stands still until the test advances it; advancing wakes every thread of the process
// that waits for messages, so due timers fire at once. Switch before timers are set.
// Thread: any.
#pragma once

#include <cstdint>

namespace platform::win {

// Milliseconds of the message clock (virtual or steady).
std::uint64_t clock_ms();
// GetTickCount: the message clock, wrapped to 32 bits.
std::uint32_t tick_count();

// Freezes the message clock at its present value; from now on only
// advance_virtual_clock moves it.
void use_virtual_clock();
// Back to the steady clock.
void use_real_clock();
bool virtual_clock_in_use();
void advance_virtual_clock(std::uint64_t ms);

}  // namespace platform::win

// Wakes every thread of this process that has a message queue, so that they look at their
// timers again: the message clock (clock.h) calls it when the virtual clock moves. The
// queues define it (thread_queue.cpp); internal to the window stand-in.
// Thread: any.
#pragma once

namespace platform::win::detail {

void wake_all_threads();

}  // namespace platform::win::detail

// The pump that long operations call between steps to keep the calling thread's
// windows alive. Thread: any; it serves only the calling thread's queue.
#pragma once

// Handles every message waiting in the calling thread's queue and returns 0 when it is
// empty, without waiting. A quit message is put back on the queue and ends the pump, so
// that the thread's own loop still sees it and the program can end.
int PumpMessages();

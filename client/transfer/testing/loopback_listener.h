// A listening socket on 127.0.0.1 at a port the system chose, for the scripted peers.
// Test-only code. Thread: any, one at a time.
#pragma once

#include <atomic>
#include <cstdint>

namespace nsFTP::testing {

// A wait for a connection is cut into slices this long, so that a peer that is stopping
// is never held up.
inline constexpr int kAcceptPollSliceMs = 50;

// Closed when it goes.
class CLoopbackListener {
 public:
  CLoopbackListener();
  ~CLoopbackListener();
  CLoopbackListener(const CLoopbackListener&) = delete;
  CLoopbackListener& operator=(const CLoopbackListener&) = delete;

  std::uint16_t Port() const { return m_port; }
  // The descriptor of one connection (the caller closes it), or -1 when none came within
  // `timeoutMs` or `stop` was set first.
  int Accept(const std::atomic<bool>& stop, int timeoutMs);

 private:
  int m_fd = -1;
  std::uint16_t m_port = 0;
};

}  // namespace nsFTP::testing

/*
 * Opens a loopback socket in the constructor and hands out its connections one by one through
 * Accept, which waits in short slices so that a stop is noticed.
 */
#include "client/transfer/testing/loopback_listener.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nsFTP::testing {

CLoopbackListener::CLoopbackListener() {
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left 0 for bind, so the system picks one, and getsockname reads it back into the
  // same address.
  socklen_t length = sizeof a;
  // A failure leaves port 0, which no client reaches: the test then fails at its connect.
  if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(m_fd, 1) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return;
  m_port = ntohs(a.sin_port);
}

CLoopbackListener::~CLoopbackListener() {
  if (m_fd >= 0)
    ::close(m_fd);
}

int CLoopbackListener::Accept(const std::atomic<bool>& stop, int timeoutMs) {
  // Each round counts as a full slice, even if poll returned early. With 120 ms there are three
  // rounds, at 0, 50 and 100.
  for (int waited = 0; !stop && waited < timeoutMs; waited += kAcceptPollSliceMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, kAcceptPollSliceMs) <= 0)
      continue;
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
      return fd;
  }
  return -1;
}

}  // namespace nsFTP::testing

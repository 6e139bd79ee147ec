/*
 * Plays the server's side of one passive data connection on its own thread. The listener is open
 * before the thread starts, so PassiveReply can be sent to the client at once. Serve then accepts,
 * cuts the plan's bytes into pieces and passes them to SendAll, whose false result ends the
 * sending.
 */
#include "client/transfer/testing/scripted_data_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace nsFTP::testing {
namespace {

// Every wait is cut into slices this long, so that destruction is never held up.
constexpr int kDataPollSliceMs = 50;
// The peer gives up on a client that does not connect, or does not read, for this long.
constexpr int kDataIdleTimeoutMs = 10000;

}  // namespace

CScriptedDataPeer::CScriptedDataPeer(CDataPlan plan) : m_plan(std::move(plan)) {
  m_thread = std::thread([this] { Serve(); });
}

// The flag has to be set before the join, as the thread's waits end early only by it.
CScriptedDataPeer::~CScriptedDataPeer() {
  m_stop = true;
  m_thread.join();
}

std::string CScriptedDataPeer::PassiveReply() const {
  // The port goes out as two bytes, high one first: 50000 gives "195,80", as 195 * 256 + 80 =
  // 50000.
  return "227 Entering Passive Mode (127,0,0,1," + std::to_string(m_listener.Port() >> 8) + "," +
         std::to_string(m_listener.Port() & 0xFF) + ").";
}

bool CScriptedDataPeer::SendAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  int idle = 0;
  while (done < size) {
    if (m_stop || idle >= kDataIdleTimeoutMs)
      return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kDataPollSliceMs) <= 0) {
      idle += kDataPollSliceMs;
      continue;
    }
    // MSG_DONTWAIT keeps a full socket buffer from blocking the thread past m_stop, and
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
    // test process.
    ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (n <= 0)
      return false;  // the client closed the connection
    // Only time without progress counts, so a slow client that keeps reading is not given up.
    idle = 0;
    done += static_cast<size_t>(n);
    m_sent += n;
  }
  return true;
}

void CScriptedDataPeer::Serve() {
  int fd = m_listener.Accept(m_stop, kDataIdleTimeoutMs);
  if (fd < 0)
    return;
  const std::string& bytes = m_plan.bytes;
  size_t piece = m_plan.pieceBytes == 0 ? bytes.size() : m_plan.pieceBytes;
  bool going = true;
  do {
    // Ten bytes in pieces of four go out as 4, 4 and 2.
    for (size_t at = 0; going && at < bytes.size(); at += piece) {
      if (at > 0 && m_plan.pauseMs > 0) {
        // A pause of 120 ms sleeps 50, 50 and 20, looking at m_stop before each.
        for (int slept = 0; !m_stop && slept < m_plan.pauseMs; slept += kDataPollSliceMs)
          std::this_thread::sleep_for(
              std::chrono::milliseconds(std::min(kDataPollSliceMs, m_plan.pauseMs - slept)));
      }
      going = SendAll(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
  } while (going && m_plan.endless && !m_stop);
  ::close(fd);
}

}  // namespace nsFTP::testing

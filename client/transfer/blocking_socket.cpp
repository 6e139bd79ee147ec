/*
 * Implements the blocking client sockets over POSIX calls. Sending and receiving try the system
 * call at once without blocking, and go through PollUntil only when the kernel has no room or no
 * data; connecting and accepting wait through it too. Received bytes pass through a read-ahead
 * buffer, whose two positions are reset whenever the descriptor is closed, so old bytes cannot
 * show up on a new connection. Failures from errno or the resolver are translated to Windows
 * Sockets codes before they are thrown, while expired waits carry code 0.
 */
#include "client/transfer/blocking_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "client/transfer/socket_errors.h"

namespace nsSocket {
namespace {

using Clock = std::chrono::steady_clock;

// Callers pass errno as an argument, so it is read before building the exception can change it.
[[noreturn]] void Throw(const char* operation, int errnoValue) {
  throw CBlockingSocketException(operation, WsaCodeFromErrno(errnoValue));
}

// Polls `fd` for `events` until `deadline`; false when it passed first.
bool PollUntil(int fd, short events, Clock::time_point deadline, const char* operation) {
  for (;;) {
    // Rounded up, so a remainder of 0.4 ms waits 1 ms instead of polling with 0 and reporting a
    // time-out too early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives 0, which still makes one poll and so notices a descriptor that
    // is ready. The upper bound keeps the value within int.
    int timeoutMs =
        left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, timeoutMs);
    if (n > 0)
      return true;
    if (n == 0)
      return false;
    // An interrupted poll goes round again with the time left recalculated, so signals do not
    // lengthen the wait.
    if (errno != EINTR)
      Throw(operation, errno);
  }
}

Clock::time_point DeadlineAfter(unsigned seconds) {
  return Clock::now() + std::chrono::seconds(seconds);
}

// The wait of one piece: `timeoutSeconds` from now, but never past `deadline`.
Clock::time_point PieceDeadline(unsigned timeoutSeconds, Deadline deadline) {
  return std::min(DeadlineAfter(timeoutSeconds), deadline);
}

}  // namespace

CBlockingSocketException::CBlockingSocketException(std::string operation, int errorCode)
    : m_nError(errorCode), m_strOperation(std::move(operation)) {}

std::string CBlockingSocketException::GetErrorMessage() const {
  char buffer[kErrorMessageChars];
  GetErrorMessage(buffer, sizeof buffer);
  return buffer;
}

// With no room at all the buffer is left untouched, without even a terminator. Otherwise snprintf
// cuts the text and terminates it. Code 10061 is printed as 0x0000274d.
bool CBlockingSocketException::GetErrorMessage(char* buffer, size_t bufferChars) const {
  if (bufferChars == 0)
    return true;
  if (m_nError != 0)
    std::snprintf(buffer, bufferChars, "%s error 0x%08x", m_strOperation.c_str(),
                  static_cast<unsigned>(m_nError));
  else
    std::snprintf(buffer, bufferChars, "%s error", m_strOperation.c_str());
  return true;
}

CBlockingSocket::~CBlockingSocket() {
  CloseQuietly();
}

std::unique_ptr<IBlockingSocket> CBlockingSocket::NewInstance() const {
  return std::make_unique<CBlockingSocket>();
}

// Every operation that needs an open socket gets its descriptor here, so a closed one fails under
// the operation's own name before any system call.
int CBlockingSocket::Descriptor(const char* operation) const {
  if (m_fd == kNoDescriptor)
    throw CBlockingSocketException(operation, kWsaENOTSOCK);
  return m_fd;
}

bool CBlockingSocket::Wait(short events, unsigned timeoutSeconds, const char* operation) const {
  return PollUntil(Descriptor(operation), events, DeadlineAfter(timeoutSeconds), operation);
}

// An already open socket is closed first, so the object can be used again without leaking its
// descriptor. If the creation then fails, the object stays closed.
SOCKET CBlockingSocket::Create(int socketType) {
  CloseQuietly();
  int fd = ::socket(AF_INET, socketType | SOCK_CLOEXEC, 0);
  if (fd < 0)
    Throw("Create", errno);
  m_fd = fd;
  return GetHandle();
}

int CBlockingSocket::Connect(const sockaddr_in& address) {
  int fd = Descriptor("Connect");
  // The socket is made non-blocking only for the connect, so that the wait can be bounded by poll.
  // The original flags are kept to be put back.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
    Throw("Connect", errno);
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int error = result == 0 ? 0 : errno;
  // An interrupted connect goes on in the background just like one in progress, so both are waited
  // for instead of being started again.
  if (error == EINPROGRESS || error == EINTR) {
    if (!PollUntil(fd, POLLOUT, DeadlineAfter(kConnectTimeoutSeconds), "Connect")) {
      error = ETIMEDOUT;
    } else {
      // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded,
      // with 0 for success.
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        error = errno;
    }
  }
  // The flags are restored before any throw. A failure to restore is reported only when the
  // connect itself had no error, so the first cause is not hidden.
  if (::fcntl(fd, F_SETFL, flags) < 0 && error == 0)
    error = errno;
  if (error != 0)
    Throw("Connect", error);
  return 0;
}

int CBlockingSocket::Bind(const sockaddr_in& address) {
  if (::bind(Descriptor("Bind"), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
    Throw("Bind", errno);
  return 0;
}

int CBlockingSocket::Listen() {
  if (::listen(Descriptor("Listen"), kListenBacklog) < 0)
    Throw("Listen", errno);
  return 0;
}

void CBlockingSocket::CloseQuietly() noexcept {
  if (m_fd != kNoDescriptor)
    ::close(m_fd);
  m_fd = kNoDescriptor;
  m_nReadPos = m_nReadEnd = 0;
}

bool CBlockingSocket::Accept(IBlockingSocket& target, sockaddr_in& address,
                             unsigned timeoutSeconds) {
  // The accepted descriptor is stored straight into the other object's private field, which works
  // only for this class.
  auto* other = dynamic_cast<CBlockingSocket*>(&target);
  if (other == nullptr)
    throw CBlockingSocketException("Accept", kWsaENOTSOCK);
  if (!Wait(POLLIN, timeoutSeconds, "Accept"))
    throw CBlockingSocketException("Accept timeout", kWsaNoError);
  socklen_t length = sizeof address;
  int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EINTR)
      return false;
    Throw("Accept", errno);
  }
  // The target's old connection is closed only once a new one exists; after a time-out or a failed
  // accept the target is unchanged.
  other->CloseQuietly();
  other->m_fd = fd;
  return true;
}

void CBlockingSocket::Close() {
  if (m_fd == kNoDescriptor)
    return;
  // On Linux the descriptor is released even when close reports an error, so it is
  // forgotten either way: closing it again could close a descriptor reused meanwhile.
  int fd = m_fd;
  m_fd = kNoDescriptor;
  m_nReadPos = m_nReadEnd = 0;
  if (::close(fd) < 0 && errno != EINTR)
    Throw("Close", errno);
}

// The time-out starts again for each wait, so a slow but moving transfer may take longer than
// `timeoutSeconds` in all; only `deadline` bounds the whole. When it throws, part of the data may
// already have gone, and the caller is not told how much.
int CBlockingSocket::Send(const char* data, int count, unsigned timeoutSeconds, Deadline deadline) {
  int fd = Descriptor("Send");
  int sent = 0;
  // Each piece is tried at once and waited for only when there is no room: the same
  // result as waiting first, one system call fewer per block while data flows.
  while (sent < count) {
    // MSG_NOSIGNAL turns a broken connection into an error code instead of a signal that could end
    // the process.
    ssize_t n =
        ::send(fd, data + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (errno != EAGAIN && errno != EINTR)
      Throw("Send", errno);
    if (!PollUntil(fd, POLLOUT, PieceDeadline(timeoutSeconds, deadline), "Send"))
      throw CBlockingSocketException("Send timeout", kWsaNoError);
  }
  return count;
}

// Bytes left from an earlier read are handed out first, without a system call or a wait. If 6
// bytes arrived and the caller asks for 2 at a time, one recv serves three calls. May return fewer
// than `size` bytes even when more are on the way.
int CBlockingSocket::Receive(char* buffer, int size, unsigned timeoutSeconds, Deadline deadline) {
  int fd = Descriptor("Receive");
  if (size <= 0)
    return 0;
  if (m_nReadPos == m_nReadEnd) {
    // The buffer is allocated on the first read and then kept, so sockets that only listen or send
    // never pay for it.
    if (!m_apReadAhead)
      m_apReadAhead = std::make_unique<char[]>(kReadAheadBytes);
    // Fixed once before the loop, so repeated wake-ups without data cannot extend the wait.
    Clock::time_point until = PieceDeadline(timeoutSeconds, deadline);
    for (;;) {
      ssize_t n = ::recv(fd, m_apReadAhead.get(), kReadAheadBytes, MSG_DONTWAIT);
      if (n == 0)
        return 0;
      if (n > 0) {
        m_nReadPos = 0;
        m_nReadEnd = static_cast<size_t>(n);
        break;
      }
      if (errno != EAGAIN && errno != EINTR)
        Throw("Receive", errno);
      if (!PollUntil(fd, POLLIN, until, "Receive"))
        throw CBlockingSocketException("Receive timeout", kWsaNoError);
    }
  }
  size_t n = std::min(static_cast<size_t>(size), m_nReadEnd - m_nReadPos);
  std::memcpy(buffer, m_apReadAhead.get() + m_nReadPos, n);
  m_nReadPos += n;
  return static_cast<int>(n);
}

int CBlockingSocket::GetSockName(sockaddr_in& address) {
  socklen_t length = sizeof address;
  if (::getsockname(Descriptor("GetSockName"), reinterpret_cast<sockaddr*>(&address), &length) < 0)
    Throw("GetSockName", errno);
  return 0;
}

// Shifted by one because descriptor 0 is valid while handle 0 means closed: descriptor 0 gives
// handle 1.
SOCKET CBlockingSocket::GetHandle() const {
  return m_fd == kNoDescriptor ? kClosedHandle : m_fd + 1;
}

bool CBlockingSocket::IsReadable() {
  // Bytes read ahead are no longer in the kernel, so poll alone would miss them.
  if (m_nReadPos != m_nReadEnd && m_fd != kNoDescriptor)
    return true;
  pollfd p{Descriptor("Socket Error"), POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0)
    Throw("Socket Error", errno);
  // A hang-up or an error counts as readable too, since the next Receive would then end at once
  // instead of waiting.
  return n == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

sockaddr_in CBlockingSocket::GetHostByName(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  // AF_INET limits the results to IPv4, which is why the first one can be copied as a sockaddr_in
  // below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0 || found == nullptr)
    throw CBlockingSocketException(
        "GetHostByName", WsaCodeFromResolverError(result != 0 ? result : EAI_NONAME, errno));
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(port);
  return address;
}

// NI_NAMEREQD makes an address without a name a failure; otherwise the dotted digits would come
// back as if they were a name.
std::string CBlockingSocket::GetHostByAddr(const sockaddr_in& address) {
  char name[NI_MAXHOST];
  int result = ::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name,
                             sizeof name, nullptr, 0, NI_NAMEREQD);
  if (result != 0)
    throw CBlockingSocketException("GetHostByAddr", WsaCodeFromResolverError(result, errno));
  return name;
}

std::string DottedAddress(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

}  // namespace nsSocket

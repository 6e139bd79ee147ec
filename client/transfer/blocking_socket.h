// Blocking TCP sockets for the FTP client: an interface, so that another socket
// implementation can be put under the whole client by handing it one socket object
// (data sockets come from NewInstance of the control socket), and one implementation
// over POSIX sockets.
//
// Every wait for data or for room to send is bounded by a time-out in seconds that the
// caller passes on each call. Every failure is thrown as CBlockingSocketException with
// the failed operation's name and a Windows Sockets error code (socket_errors.h).
// A send to a peer that has gone never raises SIGPIPE.
//
// Handles: GetHandle gives 0 for a closed socket and a non-zero value for an open one.
// The value is not a descriptor (descriptor 0 is a valid socket here); nothing outside
// this file uses it but to tell open from closed.
//
// Thread: one thread at a time per socket (the thread that runs the transfer).
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nsSocket {

using SOCKET = int;
// A point in time a wait must not pass, on the monotonic clock.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();
inline constexpr SOCKET kClosedHandle = 0;
inline constexpr int kStreamSocket = 1;  // SOCK_STREAM, the only type the client creates

// Pending connections a listening socket queues.
inline constexpr int kListenBacklog = 5;
// Connect waits this long for the peer to answer (the interface has no time-out argument;
// without one a silent host would hold the caller for the kernel's two minutes).
inline constexpr unsigned kConnectTimeoutSeconds = 30;
// Receive reads up to this much per system call and hands it out in the sizes asked
// for, so that 2048-byte blocks do not cost a system call each.
inline constexpr size_t kReadAheadBytes = 64 * 1024;
// GetErrorMessage formats into a buffer of this many characters.
inline constexpr size_t kErrorMessageChars = 512;

class CBlockingSocketException {
 public:
  // `operation` is the text of the failed operation ("Connect", "Receive timeout", ...);
  // `errorCode` a Windows Sockets code, 0 for a time-out.
  CBlockingSocketException(std::string operation, int errorCode);
  virtual ~CBlockingSocketException() = default;
  CBlockingSocketException(const CBlockingSocketException&) = default;
  CBlockingSocketException& operator=(const CBlockingSocketException&) = default;

  // "<operation> error 0x<8 lower-case hex digits>", or "<operation> error" for code 0.
  virtual std::string GetErrorMessage() const;
  // The same text into `buffer`, cut to `bufferChars` - 1 characters and terminated.
  virtual bool GetErrorMessage(char* buffer, size_t bufferChars) const;

  int GetErrorCode() const { return m_nError; }
  const std::string& GetOperation() const { return m_strOperation; }

 private:
  int m_nError;
  std::string m_strOperation;
};

class IBlockingSocket {
 public:
  virtual ~IBlockingSocket() = default;

  // A new, unopened socket of the same class.
  virtual std::unique_ptr<IBlockingSocket> NewInstance() const = 0;
  virtual SOCKET Create(int socketType = kStreamSocket) = 0;
  virtual int Connect(const sockaddr_in& address) = 0;
  virtual int Bind(const sockaddr_in& address) = 0;
  virtual int Listen() = 0;
  // Closes the handle if there is one; never throws.
  virtual void CloseQuietly() noexcept = 0;
  // Waits up to `timeoutSeconds` for a connection and accepts it into `target`, which must
  // be of the same class. False when the wait was interrupted (WSAEINTR).
  virtual bool Accept(IBlockingSocket& target, sockaddr_in& address, unsigned timeoutSeconds) = 0;
  // Closes the handle if there is one; when closing fails the handle stays and it throws.
  virtual void Close() = 0;
  // Sends all `count` bytes, waiting up to `timeoutSeconds` for room before each piece
  // and never past `deadline` (a time-out either way).
  virtual int Send(const char* data, int count, unsigned timeoutSeconds, Deadline deadline) = 0;
  int Send(const char* data, int count, unsigned timeoutSeconds) {
    return Send(data, count, timeoutSeconds, kNoDeadline);
  }
  // Waits up to `timeoutSeconds`, and never past `deadline`, for data, then receives at
  // most `size` bytes; 0 when the peer closed the connection.
  virtual int Receive(char* buffer, int size, unsigned timeoutSeconds, Deadline deadline) = 0;
  int Receive(char* buffer, int size, unsigned timeoutSeconds) {
    return Receive(buffer, size, timeoutSeconds, kNoDeadline);
  }
  virtual int GetSockName(sockaddr_in& address) = 0;
  virtual SOCKET GetHandle() const = 0;
  // True when data (or the peer's close) is waiting, without waiting.
  virtual bool IsReadable() = 0;
  // The first IPv4 address of `host` (a name or a dotted address) with `port`.
  virtual sockaddr_in GetHostByName(const std::string& host, std::uint16_t port) = 0;
  virtual std::string GetHostByAddr(const sockaddr_in& address) = 0;
};

// Owns its descriptor: Close, CloseQuietly or the destructor releases it.
class CBlockingSocket final : public IBlockingSocket {
 public:
  CBlockingSocket() = default;
  ~CBlockingSocket() override;
  CBlockingSocket(const CBlockingSocket&) = delete;
  CBlockingSocket& operator=(const CBlockingSocket&) = delete;

  std::unique_ptr<IBlockingSocket> NewInstance() const override;
  SOCKET Create(int socketType = kStreamSocket) override;
  int Connect(const sockaddr_in& address) override;
  int Bind(const sockaddr_in& address) override;
  int Listen() override;
  void CloseQuietly() noexcept override;
  bool Accept(IBlockingSocket& target, sockaddr_in& address, unsigned timeoutSeconds) override;
  void Close() override;
  using IBlockingSocket::Receive;
  using IBlockingSocket::Send;
  int Send(const char* data, int count, unsigned timeoutSeconds, Deadline deadline) override;
  int Receive(char* buffer, int size, unsigned timeoutSeconds, Deadline deadline) override;
  int GetSockName(sockaddr_in& address) override;
  SOCKET GetHandle() const override;
  bool IsReadable() override;
  sockaddr_in GetHostByName(const std::string& host, std::uint16_t port) override;
  std::string GetHostByAddr(const sockaddr_in& address) override;

 private:
  static constexpr int kNoDescriptor = -1;
  // Waits for `events` up to `timeoutSeconds`; false on time-out; throws `operation` on failure.
  bool Wait(short events, unsigned timeoutSeconds, const char* operation) const;
  int Descriptor(const char* operation) const;

  int m_fd = kNoDescriptor;
  std::unique_ptr<char[]> m_apReadAhead;  // received, not yet handed out: [m_nReadPos, m_nReadEnd)
  size_t m_nReadPos = 0;
  size_t m_nReadEnd = 0;
};

// "a.b.c.d" for an address (network byte order inside).
std::string DottedAddress(const sockaddr_in& address);

}  // namespace nsSocket

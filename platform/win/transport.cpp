/*
 * Carries frames between threads over Unix stream sockets, with a listening socket per thread at a
 * path made from the desktop folder and the thread id. A frame travels as a 64-byte little-endian
 * header and then its payload. read_available gathers bytes in in_, next_frame cuts whole frames
 * off its front, and write returns once a frame is fully sent or the connection has failed. A dead
 * connection neither receives nor sends, but whole frames already buffered can still be taken out.
 * A process-wide counter of writes and wake-ups tells a queue when its last empty look is out of
 * date.
 */
#include "platform/win/transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/win/errors.h"

namespace platform::win::detail {
namespace {

std::atomic<std::uint64_t> local_activity{0};

constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// The lowest byte goes first whatever the host's own order: 0x0102 is stored as 02 01 00 00.
void put32(char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void put64(char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i)
    at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Without the cast to unsigned char, a byte such as 0xFF would be sign-extended where char is
// signed and would set all the higher bits.
std::uint32_t get32(const char* at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
  return value;
}
std::uint64_t get64(const char* at) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i)
    value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
  return value;
}

Error transport_error(const std::string& what) {
  return Error{kErrorTransport, what + ": " + std::strerror(errno)};
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // A length equal to sun_path is refused too, because the copy below includes the terminating
  // zero.
  if (text.size() >= sizeof address.sun_path)
    return Error{kErrorTransport, "the socket path is too long for a Unix socket: " + text};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

std::string encode_frame(const Frame& frame) {
  std::string out(kHeaderBytes + frame.payload.size(), '\0');
  char* at = out.data();
  put32(at + 0, frame.kind);
  put32(at + 4, frame.id);
  put32(at + 8, frame.hwnd);
  put32(at + 12, frame.message);
  put64(at + 16, frame.wparam);
  put64(at + 24, static_cast<std::uint64_t>(frame.lparam));
  put64(at + 32, frame.dw_data);
  put64(at + 40, static_cast<std::uint64_t>(frame.result));
  put32(at + 48, frame.status);
  put32(at + 52, frame.flags);
  put32(at + 56, static_cast<std::uint32_t>(frame.sender));
  put32(at + 60, static_cast<std::uint32_t>(frame.payload.size()));
  if (!frame.payload.empty())
    std::memcpy(at + kHeaderBytes, frame.payload.data(), frame.payload.size());
  return out;
}

// connect_to hands over a blocking socket. read_available relies on EAGAIN to end its loop, so the
// socket is made non-blocking here.
Connection::Connection(UniqueFd fd, ThreadId peer) : fd_(std::move(fd)), peer_(peer) {
  int flags = ::fcntl(fd_.get(), F_GETFL);
  ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
}

void Connection::read_available() {
  if (dead_)
    return;
  char chunk[kReadChunkBytes];
  for (;;) {
    ssize_t got = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    if (got > 0) {
      in_.append(chunk, static_cast<std::size_t>(got));
      // Less than asked for: the socket held no more, and asking again would only fail.
      // What comes later, an end of stream among it, shows in the next poll.
      if (static_cast<std::size_t>(got) < sizeof chunk)
        return;
      continue;
    }
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    dead_ = true;  // end of stream or a socket error: the peer is gone
    return;
  }
}

bool Connection::has_buffered_frame() const {
  if (in_.size() < kHeaderBytes)
    return false;
  // The check above keeps this subtraction from wrapping. With a 10-byte payload, 73 bytes are not
  // yet a frame (9 < 10), while 74 are.
  return in_.size() - kHeaderBytes >= get32(in_.data() + 60);
}

bool Connection::next_frame(Frame* out) {
  if (in_.size() < kHeaderBytes)
    return false;
  const char* at = in_.data();
  std::uint32_t size = get32(at + 60);
  // The length field is the only mark of where the next frame starts, so after an unacceptable one
  // the stream cannot be picked up again and the connection is given up.
  if (size > kMaxFramePayloadBytes) {
    dead_ = true;
    in_.clear();
    return false;
  }
  // A partial frame stays in in_ until a later read brings the rest.
  if (in_.size() - kHeaderBytes < size)
    return false;
  out->kind = get32(at + 0);
  out->id = get32(at + 4);
  out->hwnd = get32(at + 8);
  out->message = get32(at + 12);
  out->wparam = get64(at + 16);
  out->lparam = static_cast<std::int64_t>(get64(at + 24));
  out->dw_data = get64(at + 32);
  out->result = static_cast<std::int64_t>(get64(at + 40));
  out->status = get32(at + 48);
  out->flags = get32(at + 52);
  out->sender = static_cast<ThreadId>(get32(at + 56));
  out->payload.assign(at + kHeaderBytes, size);
  // `at` points into in_, so everything is copied out before the erase. A following frame moves to
  // the front for the next call.
  in_.erase(0, kHeaderBytes + size);
  return true;
}

Result<void> Connection::write(const Frame& frame) {
  if (dead_)
    return Error{kErrorTransport, "the peer's connection is closed"};
  const std::string bytes = encode_frame(frame);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the frame, and `sent` is where the next round goes on.
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE, which by default ends
    // the process.
    ssize_t put = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The peer is alive but its buffer is full: wait until it reads (a live receiver is
      // waited for without a time-out, as SendMessage waits).
      pollfd wait{fd_.get(), POLLOUT, 0};
      ::poll(&wait, 1, -1);
      if (wait.revents & (POLLERR | POLLHUP)) {
        dead_ = true;
        return Error{kErrorTransport, "the peer closed its connection"};
      }
      continue;
    }
    dead_ = true;
    return transport_error("cannot write to the peer");
  }
  // Counted only after the bytes are sent. Counted earlier, a look in serve() could note the new
  // count, find the socket still empty and be trusted although the frame arrives just after.
  note_local_activity();
  return Success{};
}

void note_local_activity() {
  local_activity.fetch_add(1, std::memory_order_release);
}

std::uint64_t local_activity_count() {
  return local_activity.load(std::memory_order_acquire);
}

std::filesystem::path thread_socket_path(const std::filesystem::path& desktop, ThreadId thread) {
  return desktop / "threads" / (std::to_string(thread) + ".sock");
}

Result<UniqueFd> listen_at(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address.ok())
    return address.error();
  std::error_code ignored;
  // A failure here is not lost: without the folder, the bind below fails and reports it.
  std::filesystem::create_directories(path.parent_path(), ignored);
  // accept_peers calls accept until it fails, so a blocking listener would hang the thread there.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return transport_error("cannot make a socket");
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) !=
      0)
    return transport_error("cannot bind " + path.string());
  if (::listen(fd.get(), kListenBacklog) != 0)
    return transport_error("cannot listen on " + path.string());
  return fd;
}

Result<UniqueFd> connect_to(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address.ok())
    return address.error();
  // Left blocking, so that connect waits while the listener's backlog is full instead of failing
  // at once.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return transport_error("cannot make a socket");
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.value()),
                   sizeof(sockaddr_un)) != 0) {
    if (errno == EINTR)
      continue;
    return transport_error("cannot reach " + path.string());
  }
  return fd;
}

}  // namespace platform::win::detail

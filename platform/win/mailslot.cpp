/*
 * Turns a mailslot name into a socket path and moves whole messages through a datagram socket
 * bound there. Server and writer both go through mailslot_socket_path, so two spellings of a name
 * that differ in case meet at the same file. The socket file stands for the server end: create
 * binds it, taking over a stale one, and close removes it. A read peeks at the size of the next
 * datagram before it takes it, which lets it drop, refuse or return the message as a whole.
 */
#include "platform/win/mailslot.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/fs/folders.h"
#include "platform/text/percent.h"

namespace platform::win {
namespace {

// Must stay in lower case: the comparison folds the caller's letters but not these.
constexpr std::string_view kMailslotPrefix = "\\\\.\\mailslot\\";

// What a mailslot's file name keeps of its (folded) name.
constexpr text::PercentEncoding kMailslotFileName(text::ByteSet::range('a', 'z') |
                                                      text::ByteSet::range('0', '9') |
                                                      text::ByteSet::of("._-"),
                                                  text::ByteSet(), text::HexCase::kLower);

Error io_error(const std::string& what) {
  return Error{kErrorMailslotIo, what + ": " + std::strerror(errno)};
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The path needs room for its final zero: with the 108 bytes of sun_path on Linux, 107
  // characters fit and 108 are refused.
  if (text.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Whether a live server end holds the socket (a stale file of a process that died
// refuses the connection).
bool socket_is_live(const sockaddr_un& address) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!probe.valid())
    return false;
  // Connecting a datagram socket sends nothing, so the probe leaves no message in a live server's
  // queue.
  return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

namespace detail {

Result<std::filesystem::path> mailslot_socket_path(std::string_view name) {
  auto bad = [&] { return Error{kErrorMailslotBadName, "no mailslot name: " + std::string(name)}; };
  // The bare prefix is refused too, as it leaves nothing to name the file.
  if (name.size() <= kMailslotPrefix.size())
    return bad();
  for (size_t i = 0; i < kMailslotPrefix.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != kMailslotPrefix[i])
      return bad();
  }
  // Kept as one file name: letters folded, anything but [a-z0-9._-] written as %XX, so
  // "\" inside a name and "." or ".." cannot leave the folder.
  std::string folded;
  for (char c : name.substr(kMailslotPrefix.size())) {
    if (c == '\0' || c == '/')
      return bad();
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string file = text::percent_encode(folded, kMailslotFileName);
  // The encoding keeps dots, so ".." arrives here unchanged and becomes "%2e.". A "%" in the name
  // has already become "%25", so a mailslot called "%2e." gets a different file.
  if (file.starts_with('.'))
    file.replace(0, 1, "%2e");  // no hidden file, and never "." or ".."
  return fs::desktop_folder() / "mailslots" / file;
}

}  // namespace detail

Result<Mailslot> Mailslot::create(std::string_view name, std::uint32_t max_message_bytes,
                                  std::uint32_t read_timeout_ms) {
  Result<std::filesystem::path> path = detail::mailslot_socket_path(name);
  if (!path.ok())
    return path.error();
  sockaddr_un address;
  if (!fill_address(path.value(), address))
    return Error{kErrorMailslotBadName,
                 "the mailslot's path is too long: " + path.value().string()};
  if (!fs::ensure_folder(path.value().parent_path()))
    return io_error("cannot make " + path.value().parent_path().string());
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return io_error("socket");
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // EADDRINUSE says only that the file exists, not that a server is behind it; the probe below
    // tells the two apart.
    if (errno != EADDRINUSE)
      return io_error("bind " + path.value().string());
    if (socket_is_live(address))
      return Error{kErrorMailslotExists, "the mailslot exists: " + std::string(name)};
    std::error_code ignored;
    // A failed removal needs no check of its own, because the second bind then fails and reports
    // it.
    std::filesystem::remove(path.value(), ignored);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return io_error("bind " + path.value().string());
  }
  // Built only after a bind has succeeded. Its destructor removes path_, so a slot filled earlier
  // would delete the live server's file when create fails with kErrorMailslotExists.
  Mailslot slot;
  slot.fd_ = std::move(fd);
  slot.path_ = path.value();
  slot.max_bytes_ = max_message_bytes == 0 ? kMaxMailslotMessageBytes : max_message_bytes;
  slot.timeout_ms_ = read_timeout_ms;
  return slot;
}

Mailslot& Mailslot::operator=(Mailslot&& other) noexcept {
  if (this != &other) {
    // Must come before the members are overwritten, since it removes the file named by the old
    // path_. Without the self-check above, a self-move would close the slot's own socket.
    close();
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
    max_bytes_ = other.max_bytes_;
    timeout_ms_ = other.timeout_ms_;
  }
  return *this;
}

Mailslot::~Mailslot() {
  close();
}

void Mailslot::close() {
  // A slot that was never bound has no file to remove.
  if (!fd_.valid())
    return;
  fd_.reset();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

Result<std::string> Mailslot::read(std::size_t buffer_bytes) {
  if (!fd_.valid())
    return Error{kErrorMailslotIo, "the mailslot is closed"};
  using Clock = std::chrono::steady_clock;
  // Fixed once, so retries do not prolong the wait: with a time-out of 50 ms and an oversized
  // message dropped after 30, the next poll gets about 20.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms_ != MAILSLOT_WAIT_FOREVER) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // A negative time would make poll wait for ever, so a passed deadline counts as 0. That
      // still looks once, and a time-out of 0 returns a message already queued.
      wait_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    pollfd p{fd_.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return io_error("poll");
    if (ready == 0)
      return Error{kErrorMailslotTimeout, "no message in time"};
    char probe;
    // MSG_TRUNC makes recv return the datagram's full length despite the one-byte buffer, and
    // MSG_PEEK leaves it queued.
    ssize_t size = ::recv(fd_.get(), &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (size < 0)
      return io_error("recv");
    // Receiving a datagram into a short buffer discards the rest, so taking one byte removes the
    // whole message.
    if (static_cast<std::size_t>(size) > max_bytes_) {
      ::recv(fd_.get(), &probe, 1, MSG_DONTWAIT);  // over the slot's limit: dropped
      continue;
    }
    if (static_cast<std::size_t>(size) > buffer_bytes)
      return Error{kErrorMailslotBufferTooSmall,
                   "the message has " + std::to_string(size) + " bytes"};
    // An empty datagram has size 0 and comes back as an empty string, which is a success and not a
    // time-out.
    std::string message(static_cast<std::size_t>(size), '\0');
    ssize_t got = ::recv(fd_.get(), message.data(), message.size(), MSG_DONTWAIT);
    if (got < 0)
      return io_error("recv");
    message.resize(static_cast<std::size_t>(got));
    return message;
  }
}

Result<void> write_mailslot(std::string_view name, std::string_view message) {
  Result<std::filesystem::path> path = detail::mailslot_socket_path(name);
  if (!path.ok())
    return path.error();
  if (message.size() > kMaxMailslotMessageBytes)
    return Error{kErrorMailslotIo, "the message is longer than a mailslot carries"};
  sockaddr_un address;
  // create refuses a path of this length as well, so no server end can exist there.
  if (!fill_address(path.value(), address))
    return Error{kErrorMailslotNotFound, "no mailslot " + std::string(name)};
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return io_error("socket");
  // With MSG_DONTWAIT a full queue is an error at once instead of blocking the writer.
  ssize_t sent = ::sendto(fd.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // No file, a stale file that nobody serves, or a parent that is not a folder: each means there
  // is no server end.
  if (sent < 0 && (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR))
    return Error{kErrorMailslotNotFound, "no mailslot " + std::string(name)};
  if (sent < 0)
    return io_error("send to " + std::string(name));
  return Success{};
}

}  // namespace platform::win

#include "platform/cad/host/command_input.h"

#include "platform/cad/host/host_errors.h"
#include "platform/ui/users/terminal_user.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace platform::cad {

Result<void> ScriptInput::open(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return Error{kHostFileFailed, "cannot read script " + path.string()};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines_.push_back(line + "\n");
  }
  return Success{};
}

bool ScriptInput::next(std::string& buffer) {
  if (lines_.empty())
    return false;
  buffer.append(lines_.front());
  lines_.pop_front();
  return true;
}

namespace {

bool fill_address(const std::filesystem::path& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address->sun_path)
    return false;
  std::strcpy(address->sun_path, path.c_str());
  return true;
}

// Whether a listener answers at the socket file: 0 when one does, ECONNREFUSED when
// nobody listens there any more, another errno when it cannot be told.
int connect_error(const sockaddr_un& address) {
  win::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (probe.get() < 0)
    return errno;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return 0;
  // A listener whose backlog is full still listens.
  return errno == EAGAIN || errno == EINPROGRESS ? 0 : errno;
}

}  // namespace

Result<void> ControlSocket::listen(const std::filesystem::path& path) {
  sockaddr_un address{};
  if (!fill_address(path, &address))
    return Error{kHostFileFailed, "control socket path too long"};
  auto refused = [&](const std::string& why) -> Result<void> {
    return Error{kHostFileFailed, "cannot listen on " + path.string() + ": " + why};
  };
  struct stat there {};
  if (::lstat(path.c_str(), &there) == 0) {
    if (!S_ISSOCK(there.st_mode))
      return refused("something that is no socket is there");
    const int error = connect_error(address);
    if (error == 0)
      return Error{kHostFileFailed, "another host listens at " + path.string()};
    if (error != ECONNREFUSED)
      return refused(std::strerror(error));
    // Left by a host that ended without removing it.
    ::unlink(path.c_str());
  }
  win::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0)
    return Error{kHostFileFailed, "socket failed"};
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 8) != 0)
    return refused(errno == EADDRINUSE ? "another host listens there" : std::strerror(errno));
  struct stat made {};
  if (::lstat(path.c_str(), &made) == 0) {
    device_ = made.st_dev;
    inode_ = made.st_ino;
  }
  listener_ = std::move(fd);
  path_ = path;
  return Success{};
}

ControlSocket::~ControlSocket() {
  if (path_.empty())
    return;
  // Only the socket this host made: another may have taken the name since.
  struct stat there {};
  if (::lstat(path_.c_str(), &there) == 0 && S_ISSOCK(there.st_mode) && there.st_dev == device_ &&
      there.st_ino == inode_)
    ::unlink(path_.c_str());
}

void ControlSocket::accept_new() {
  for (;;) {
    win::UniqueFd connection(
        ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (connection.get() < 0)
      return;
    if (pending_.size() >= kControlPendingLimit)
      continue;  // closed at once: too many clients are still sending
    pending_.push_back(
        {std::move(connection),
         {},
         std::chrono::steady_clock::now() + std::chrono::milliseconds(kControlReadTimeoutMs)});
  }
}

bool ControlSocket::read_more(Pending& pending, bool* refused) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(pending.connection.get(), chunk, sizeof chunk);
    if (n > 0) {
      pending.text.append(chunk, static_cast<size_t>(n));
      if (pending.text.size() > kControlRequestLimitBytes) {
        *refused = true;
        return true;
      }
      continue;
    }
    if (n == 0)
      return true;  // the client shut its sending side: the request is whole
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return std::chrono::steady_clock::now() >= pending.deadline;
    *refused = true;  // the client went
    return true;
  }
}

std::vector<ControlRequest> ControlSocket::poll() {
  std::vector<ControlRequest> requests;
  if (listener_.get() < 0)
    return requests;
  accept_new();
  for (auto it = pending_.begin(); it != pending_.end();) {
    bool refused = false;
    if (!read_more(*it, &refused)) {
      ++it;
      continue;
    }
    if (!refused) {
      ControlRequest request;
      request.text = std::move(it->text);
      if (!request.text.empty() && request.text.back() != '\n')
        request.text += '\n';
      request.connection = std::move(it->connection);
      requests.push_back(std::move(request));
    }
    it = pending_.erase(it);
  }
  return requests;
}

bool ControlSocket::wait(int timeout_ms) const {
  if (listener_.get() < 0)
    return false;
  std::vector<pollfd> ready{{listener_.get(), POLLIN, 0}};
  for (const Pending& pending : pending_)
    ready.push_back({pending.connection.get(), POLLIN, 0});
  return ::poll(ready.data(), ready.size(), timeout_ms) > 0;
}

void ControlSocket::reply(ControlRequest& request, const std::string& text) {
  // The whole reply goes out, waiting for a slow reader, but never for long on one that
  // does not read.
  const int fd = request.connection.get();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0)
    (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // fails only where the send fails too
  timeval limit{kControlReplySendTimeoutMs / 1000, (kControlReplySendTimeoutMs % 1000) * 1000};
  // Fails only for a connection that is gone, whose send fails too.
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    sent += static_cast<size_t>(n);
  }
  request.connection = win::UniqueFd();
}

TerminalInput read_terminal_lines(std::string& buffer) {
  // In the background the terminal is the shell's foreground job's: its lines are not the
  // host's, and reading them would have the shell stop the host.
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  if (terminal && !ui::terminal_in_foreground(STDIN_FILENO))
    return TerminalInput::kOpen;
  pollfd wait{STDIN_FILENO, POLLIN, 0};
  if (::poll(&wait, 1, 0) <= 0)
    return TerminalInput::kOpen;
  char chunk[4096];
  ssize_t n = 0;
  {
    const ui::TerminalStopsHeld held;
    n = ::read(STDIN_FILENO, chunk, sizeof chunk);
  }
  if (n < 0 && errno == EIO && terminal && !ui::terminal_in_foreground(STDIN_FILENO))
    return TerminalInput::kOpen;  // moved to the background since the look
  if (n < 0)
    return errno == EINTR || errno == EAGAIN ? TerminalInput::kOpen : TerminalInput::kGone;
  if (n == 0)
    return TerminalInput::kEnded;
  buffer.append(chunk, static_cast<size_t>(n));
  return TerminalInput::kOpen;
}

}  // namespace platform::cad

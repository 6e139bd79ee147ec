#include "platform/cad/host/command_input.h"

#include "platform/cad/host/host_errors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

Result<void> ControlSocket::listen(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path)
    return Error{kHostFileFailed, "control socket path too long"};
  std::strcpy(address.sun_path, path.c_str());
  win::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0)
    return Error{kHostFileFailed, "socket failed"};
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 8) != 0)
    return Error{kHostFileFailed,
                 "cannot listen on " + path.string() + ": " + std::strerror(errno)};
  listener_ = std::move(fd);
  path_ = path;
  return Success{};
}

ControlSocket::~ControlSocket() {
  if (!path_.empty())
    ::unlink(path_.c_str());
}

std::vector<ControlRequest> ControlSocket::poll() {
  std::vector<ControlRequest> requests;
  if (listener_.get() < 0)
    return requests;
  for (;;) {
    win::UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.get() < 0)
      break;
    ControlRequest request;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kControlReadTimeoutMs);
    char chunk[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0)
        break;
      pollfd wait{connection.get(), POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left)) <= 0)
        break;
      const ssize_t n = ::read(connection.get(), chunk, sizeof chunk);
      if (n <= 0)
        break;
      request.text.append(chunk, static_cast<size_t>(n));
      if (request.text.size() > kControlRequestLimitBytes)
        break;
    }
    if (request.text.size() > kControlRequestLimitBytes)
      continue;  // refused: the connection closes without an answer
    if (!request.text.empty() && request.text.back() != '\n')
      request.text += '\n';
    request.connection = std::move(connection);
    requests.push_back(std::move(request));
  }
  return requests;
}

bool ControlSocket::wait(int timeout_ms) const {
  if (listener_.get() < 0)
    return false;
  pollfd ready{listener_.get(), POLLIN, 0};
  return ::poll(&ready, 1, timeout_ms) > 0;
}

void ControlSocket::reply(ControlRequest& request, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n =
        ::send(request.connection.get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      break;
    sent += static_cast<size_t>(n);
  }
  request.connection = win::UniqueFd();
}

bool read_terminal_lines(std::string& buffer) {
  pollfd wait{STDIN_FILENO, POLLIN, 0};
  if (::poll(&wait, 1, 0) <= 0)
    return true;
  char chunk[4096];
  const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
  if (n <= 0)
    return false;
  buffer.append(chunk, static_cast<size_t>(n));
  return true;
}

}  // namespace platform::cad

/*
 * Talks to a running host over its Unix-domain socket as a client and turns the outcome into an
 * exit code. run_control_send splits the arguments and calls send_control_lines, which checks the
 * path, connects with retries, sends the text, shuts its sending side and reads until the host
 * closes. The reply then goes to stdout and is searched for the two signs of a dialog, one that
 * holds the host and one cancelled for nobody. Failures come back as an Error whose message goes
 * to standard error.
 */
#include "platform/cad/host/program/control_send.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/cad/host/command_input.h"
#include "platform/cad/host/host_errors.h"
#include "platform/cad/host/program/starting_host.h"
#include "platform/ui/users/user.h"
#include "platform/win/unique_fd.h"

namespace platform::cad {

namespace {

// Why nobody answers at `socket`, the last connect having failed with `error`.
std::string nobody_there(const std::filesystem::path& socket, int error) {
  std::error_code unused;
  const std::filesystem::file_status status = std::filesystem::symlink_status(socket, unused);
  // The order matters: a missing path would also fail the socket test below, and on Linux
  // connecting to an ordinary file gives ECONNREFUSED too, so the file's kind is settled before
  // that error is read as a socket left behind.
  if (error == ENOENT || !std::filesystem::exists(status))
    return "no host listens at " + socket.string() +
           ": there is no socket there, and no host is starting to serve it";
  if (!std::filesystem::is_socket(status))
    return "no host can listen at " + socket.string() + ": the file there is no socket";
  if (error == ECONNREFUSED)
    return "no host listens at " + socket.string() +
           ": the socket there is left from a host "
           "that ended, and no host is starting to serve it";
  return "no host answers at " + socket.string() + ": " + std::strerror(error);
}

// A connection to the host at `address`: at once, or once the host that is starting to
// serve it has opened its socket.
Result<win::UniqueFd> connect_to_host(const sockaddr_un& address,
                                      const std::filesystem::path& socket,
                                      const std::function<void(const std::string&)>& waiting) {
  bool waiting_told = false;
  bool host_seen = false;
  const auto first_try = std::chrono::steady_clock::now();
  const auto grace_end = first_try + std::chrono::milliseconds(kSendHostStartGraceMs);
  const auto tell_after = first_try + std::chrono::milliseconds(kSendQuietConnectMs);
  const auto connect_deadline = first_try + std::chrono::milliseconds(kSendConnectTimeoutMs);
  for (;;) {
    // POSIX leaves a socket's state unspecified after a failed connect, so each try makes a new
    // one.
    win::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
      return Error{kHostFileFailed, std::string("socket failed: ") + std::strerror(errno)};
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return fd;
    // Kept at once, since the calls that follow may overwrite errno.
    const int error = errno;
    const auto now = std::chrono::steady_clock::now();
    // Once a host has been seen starting, its disappearance ends the wait at once. With none seen,
    // tries go on about every 100 ms and the first to fail at 300 ms or later gives up.
    if (host_starting_at(socket)) {
      host_seen = true;
    } else if (host_seen) {
      return Error{kHostFileFailed, "the host that was starting at " + socket.string() +
                                        " ended without serving it"};
    } else if (now >= grace_end) {
      return Error{kHostFileFailed, nobody_there(socket, error)};
    }
    if (now >= connect_deadline)
      return Error{kHostFileFailed, "no host answers at " + socket.string() + " within " +
                                        std::to_string(kSendConnectTimeoutMs / 1000) +
                                        " s: " + std::strerror(error)};
    if (waiting && host_seen && !waiting_told && now >= tell_after) {
      waiting(std::strerror(error));
      waiting_told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSendConnectRetryMs));
  }
}

}  // namespace

Result<std::string> send_control_lines(const std::filesystem::path& socket,
                                       const std::vector<std::string>& lines,
                                       const std::function<void(const std::string&)>& waiting) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing NUL, so one that fills sun_path exactly is refused; the
  // strcpy below relies on this.
  if (socket.string().size() >= sizeof address.sun_path)
    return Error{kHostFileFailed, "control socket path too long: " + socket.string()};
  std::strcpy(address.sun_path, socket.c_str());
  // A bare name such as "s" has no parent path and belongs to the current folder. A missing folder
  // fails here without going through the retries.
  const std::filesystem::path folder = socket.has_parent_path() ? socket.parent_path() : ".";
  std::error_code unused;
  if (!std::filesystem::is_directory(folder, unused))
    return Error{kHostFileFailed, "no host can listen at " + socket.string() + ": the folder " +
                                      folder.string() + " does not exist"};
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";

  Result<win::UniqueFd> connected = connect_to_host(address, socket, waiting);
  if (!connected.ok())
    return connected.error();
  const win::UniqueFd fd = std::move(connected).value();
  size_t sent = 0;
  // send may take just part of the text, so the loop goes on from what was taken; MSG_NOSIGNAL
  // turns a host that closed early into an error here rather than a SIGPIPE that would end the
  // program.
  while (sent < text.size()) {
    const ssize_t n = ::send(fd.get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return Error{kHostFileFailed, std::string("sending failed: ") + std::strerror(errno)};
    sent += static_cast<size_t>(n);
  }
  // The end of the lines: the host runs them now.
  ::shutdown(fd.get(), SHUT_WR);
  std::string reply;
  char chunk[4096];
  // One deadline for the whole reply, not for each read: output that arrives after 200 s leaves
  // 100 s for the rest.
  const auto reply_deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendReplyTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          reply_deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd wait{fd.get(), POLLIN, 0};
    // The time left is tested first because a negative time-out makes poll wait without end.
    if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0)
      return Error{kHostFileFailed,
                   "no reply within " + std::to_string(kSendReplyTimeoutMs / 1000) + " s"};
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n == 0)
      return reply;
    if (n < 0)
      return Error{kHostFileFailed, std::string("reading failed: ") + std::strerror(errno)};
    reply.append(chunk, static_cast<size_t>(n));
  }
}

namespace {

// The reply's last line says that a dialog holds the host (command_input.h).
bool held_by_dialog(const std::string& reply) {
  std::string_view last = reply;
  // One closing newline is dropped first, or the last line would be found empty: "a\nb\n" gives
  // "b".
  if (!last.empty() && last.back() == '\n')
    last.remove_suffix(1);
  const size_t start = last.rfind('\n');
  if (start != std::string_view::npos)
    last.remove_prefix(start + 1);
  return last.starts_with(kHeldReplyStart);
}

// A line of the reply says that a dialog was cancelled with nobody to answer it.
bool cancelled_for_nobody(const std::string& reply) {
  const std::string tail = std::string(ui::kNobodyToAnswer) + ui::result_name(ui::IDCANCEL);
  std::string_view rest = reply;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    // Without a newline `end` is npos and substr takes the whole rest, so an unfinished last line
    // is tested too.
    const std::string_view line = rest.substr(0, end);
    if (line.starts_with('[') && line.ends_with(tail))
      return true;
    if (end == std::string_view::npos)
      break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

int run_control_send(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::fprintf(stderr, "usage: cadhost --send SOCKET LINE...\n");
    return kSendUsage;
  }
  // SOCKET alone is accepted: no lines are sent, and the reply to an empty request is printed.
  const std::vector<std::string> lines(arguments.begin() + 1, arguments.end());
  const std::string& socket = arguments.front();
  Result<std::string> reply = send_control_lines(socket, lines, [&](const std::string& why) {
    std::fprintf(stderr,
                 "cadhost: the host starting at %s does not listen yet (%s); waiting up to %d s "
                 "in all\n",
                 socket.c_str(), why.c_str(), kSendConnectTimeoutMs / 1000);
    std::fflush(stderr);
  });
  if (!reply.ok()) {
    std::fprintf(stderr, "cadhost: %s\n", reply.error().message.c_str());
    return kSendFailed;
  }
  const std::string& printed = reply.value();
  std::fwrite(printed.data(), 1, printed.size(), stdout);
  // The reply may end at a prompt: the person's shell prompt starts on a line of its own.
  if (!printed.empty() && printed.back() != '\n')
    std::fputc('\n', stdout);
  // Held is tested first, so a reply with both signs ends in 3, not 4.
  if (held_by_dialog(printed))
    return kSendHeld;
  return cancelled_for_nobody(printed) ? kSendCancelledForNobody : kSendAnswered;
}

}  // namespace platform::cad

// Where the cadhost program's typed commands come from: a script file, the terminal and
// a control socket, all read on the UI thread without blocking it.
//
// The control socket is a Unix-domain stream socket; a client connects, sends one or more
// command lines, shuts its sending side, and gets back everything the host printed while
// running them, after which the host closes the connection. The host reads its clients
// between its messages, each as far as it has sent.
// Thread: the UI thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/win/unique_fd.h"

namespace platform::cad {

// How long a control client may take to send its lines; what it sent by then is its
// request.
inline constexpr int kControlReadTimeoutMs = 5000;
// Lines of one control request, at most.
inline constexpr size_t kControlRequestLimitBytes = 64 * 1024;
// How the last line of a reply starts when a dialog or box that waits for a person holds
// the request (control_typist.h): `The host waits in dialog "CAPTION".`
inline constexpr std::string_view kHeldReplyStart = "The host waits in dialog \"";
// Clients connected and still sending, at most; one more is closed at once.
inline constexpr size_t kControlPendingLimit = 64;
// How long a reply may take to go out to a client that does not read it.
inline constexpr int kControlReplySendTimeoutMs = 5000;

// The lines of a script file, one at a time, each with its newline.
class ScriptInput {
 public:
  [[nodiscard]] Result<void> open(const std::filesystem::path& path);
  // Appends the next line; false at the end.
  bool next(std::string& buffer);
  // Drops the lines not run yet; answers whether there were any.
  bool drop() { return !std::exchange(lines_, {}).empty(); }

 private:
  std::deque<std::string> lines_;
};

struct ControlRequest {
  win::UniqueFd connection;
  std::string text;
};

// Every call returns at once: clients are read as far as they have sent, never waited for,
// so that a client that connects and sends nothing holds up no one.
class ControlSocket {
 public:
  ControlSocket() = default;
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;
  ~ControlSocket();

  // Listens at `path`. A socket there that a host answers on is refused ("another host
  // listens at PATH"); one that nobody answers on (left by a host that ended) is replaced;
  // anything else there is no socket and is refused and left as it is.
  [[nodiscard]] Result<void> listen(const std::filesystem::path& path);
  // Takes new clients and what the connected ones sent; answers the requests that are
  // complete now: their client shut its sending side, or kControlReadTimeoutMs have passed
  // since it connected. A request over kControlRequestLimitBytes is closed unanswered.
  std::vector<ControlRequest> poll();
  // Waits up to `timeout_ms` for a new client or more from a connected one; true when there
  // is something for poll() to take.
  bool wait(int timeout_ms) const;
  // Sends the reply and closes the connection.
  static void reply(ControlRequest& request, const std::string& text);

 private:
  struct Pending {
    win::UniqueFd connection;
    std::string text;
    std::chrono::steady_clock::time_point deadline;
  };
  void accept_new();
  // Reads what the client has sent; true when its request is complete (or to be dropped:
  // `refused`).
  static bool read_more(Pending& pending, bool* refused);

  win::UniqueFd listener_;
  std::filesystem::path path_;
  // The socket file this host made, so that it removes only its own.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<Pending> pending_;
};

// What reading the terminal found.
enum class TerminalInput {
  kOpen,   // lines (or nothing yet); more may come
  kEnded,  // the end of input (Ctrl+D at a terminal); a terminal may still give more later
  kGone,   // the terminal cannot be read any more (hung up)
};
// Lines typed at the terminal that are there now (non-blocking); none while the host is in
// the background of the shell it was started from.
TerminalInput read_terminal_lines(std::string& buffer);

}  // namespace platform::cad

// Where the cadhost program's typed commands come from: a script file, the terminal and
// a control socket, all read on the UI thread without blocking it.
//
// The control socket is a Unix-domain stream socket; a client connects, sends one or more
// command lines, shuts its sending side, and gets back everything the host printed while
// running them, after which the host closes the connection.
// Thread: the UI thread.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/win/unique_fd.h"

namespace platform::cad {

// How long a control client may take to send its lines.
inline constexpr int kControlReadTimeoutMs = 5000;
// Lines of one control request, at most.
inline constexpr size_t kControlRequestLimitBytes = 64 * 1024;

// The lines of a script file, one at a time, each with its newline.
class ScriptInput {
 public:
  [[nodiscard]] Result<void> open(const std::filesystem::path& path);
  // Appends the next line; false at the end.
  bool next(std::string& buffer);

 private:
  std::deque<std::string> lines_;
};

struct ControlRequest {
  win::UniqueFd connection;
  std::string text;
};

class ControlSocket {
 public:
  [[nodiscard]] Result<void> listen(const std::filesystem::path& path);
  // Takes the requests that are complete now (never waits for a slow client longer than
  // kControlReadTimeoutMs in total).
  std::vector<ControlRequest> poll();
  // Waits up to `timeout_ms` for a client to connect; true when one is there to be taken.
  bool wait(int timeout_ms) const;
  // Sends the reply and closes the connection.
  static void reply(ControlRequest& request, const std::string& text);
  ~ControlSocket();

 private:
  win::UniqueFd listener_;
  std::filesystem::path path_;
};

// Lines typed at the terminal that are there now (non-blocking); false at end of input.
bool read_terminal_lines(std::string& buffer);

}  // namespace platform::cad

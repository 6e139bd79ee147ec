// `cadhost --send SOCKET LINE...`: the host's own client of a running host's control
// socket, so that a person or a script needs no other program to type into it.
//
// The protocol (see command_input.h): connect to the Unix-domain stream socket, send the
// lines, each ending in "\n", shut the sending side, and read until the host closes the
// connection; what was read is everything the host printed while running them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::cad {

// How long a host that is still starting may take to open its socket.
inline constexpr int kSendConnectTimeoutMs = 30000;
inline constexpr int kSendConnectRetryMs = 100;
// How long the lines may run before the host answers (a command that waits for a person
// at a box never answers).
inline constexpr int kSendReplyTimeoutMs = 300000;

// Sends the lines as one request and answers the host's reply.
[[nodiscard]] Result<std::string> send_control_lines(const std::filesystem::path& socket,
                                                     const std::vector<std::string>& lines);

// The program's --send form: `arguments` are SOCKET LINE...; the reply goes to stdout.
// 0 once answered, 1 when the host could not be reached or did not answer, 2 without a
// socket.
int run_control_send(const std::vector<std::string>& arguments);

}  // namespace platform::cad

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
// How long the lines may run before the host answers. A host whose command waits in a
// dialog or box for a person answers at once when the person is asked at its terminal,
// else within control_typist.h's kControlHeldReplyMs; this bound is for work that takes
// long, or a host that stopped answering.
inline constexpr int kSendReplyTimeoutMs = 300000;

// The exit codes of --send.
inline constexpr int kSendAnswered = 0;
inline constexpr int kSendFailed = 1;  // no host answers, or no reply within the bound
inline constexpr int kSendUsage = 2;
inline constexpr int kSendHeld = 3;  // the reply ends: the host waits in a dialog

// Sends the lines as one request and answers the host's reply.
[[nodiscard]] Result<std::string> send_control_lines(const std::filesystem::path& socket,
                                                     const std::vector<std::string>& lines);

// The program's --send form: `arguments` are SOCKET LINE...; the reply goes to stdout.
// Answers one of the exit codes above.
int run_control_send(const std::vector<std::string>& arguments);

}  // namespace platform::cad

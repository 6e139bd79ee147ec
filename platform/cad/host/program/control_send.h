// `cadhost --send SOCKET LINE...`: the host's own client of a running host's control
// socket, so that a person or a script needs no other program to type into it.
//
// The protocol (see command_input.h): connect to the Unix-domain stream socket, send the
// lines, each ending in "\n", shut the sending side, and read until the host closes the
// connection; what was read is everything the host printed while running them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::cad {

// How long a host that is starting (a cadhost process that names the socket, see
// starting_host.h) may take to open its socket.
inline constexpr int kSendConnectTimeoutMs = 30000;
inline constexpr int kSendConnectRetryMs = 100;
// A host started on the line before (`cadhost --control S &`) may not be the cadhost
// program yet when --send looks; within this no host at all is told as nobody there.
inline constexpr int kSendHostStartGraceMs = 300;
// A host starting beside the sender opens its socket within this; after it the person is
// told that it does not listen yet.
inline constexpr int kSendQuietConnectMs = 1000;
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
// A dialog the lines opened waited for a person and was cancelled, nobody being there to
// answer it (the reply holds its "[CAPTION] dialog, nobody to answer it => IDCANCEL").
inline constexpr int kSendCancelledForNobody = 4;

// Sends the lines as one request and answers the host's reply. Nobody listening at
// `socket` fails at once (no socket there, one a host that ended left, a file that is no
// socket, a folder that does not exist), unless a host is starting to serve it: that one
// is waited for, and `waiting` (may be null) is told once, with the reason, when it has
// not opened its socket kSendQuietConnectMs after the first try.
[[nodiscard]] Result<std::string> send_control_lines(
    const std::filesystem::path& socket, const std::vector<std::string>& lines,
    const std::function<void(const std::string& why)>& waiting = nullptr);

// The program's --send form: `arguments` are SOCKET LINE...; the reply goes to stdout, and
// standard error says why no host answered, or that the starting host does not listen yet.
// Answers one of the exit codes above.
int run_control_send(const std::vector<std::string>& arguments);

}  // namespace platform::cad

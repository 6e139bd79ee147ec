// Whether a host is on its way to a control socket: a live `cadhost` process of this
// machine that will serve it (named by its --control, or by the CADHOST_CONTROL it was
// started with) but may not have opened it yet, as right after `cadhost --control S &`.
// `cadhost --send` waits for such a host, and tells at once that nobody is there otherwise.
// Read from /proc; processes whose command line or environment cannot be read (another
// user's) do not count.
// Thread: any.
#pragma once

#include <filesystem>

namespace platform::cad {

// The environment variable that names the control socket when --control is not given.
inline constexpr const char* kControlEnvironment = "CADHOST_CONTROL";

// True when a cadhost process other than this one serves, or is about to serve, `socket`
// (a path taken against this process's working folder).
[[nodiscard]] bool host_starting_at(const std::filesystem::path& socket);

}  // namespace platform::cad

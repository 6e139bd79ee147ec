// Names from a server's listing on their way into a local folder. A listing hands names
// on as the server sent them, and a server may send "..", "../x", "/abs/x", "C:\x" or
// names with "\": none of those may be joined to a folder, or a download would write
// outside it. Every listing name passes here before it becomes a local path.
// Thread: any.
#pragma once

#include <optional>
#include <string>

// True for a plain file name: not empty, not "." or "..", no "/", "\" or NUL, and no
// drive letter in front ("C:").
bool IsSafeListingName(const std::string& name);

// `folder` joined with `name` when the name is safe; nullopt otherwise.
std::optional<std::string> JoinListingName(const std::string& folder, const std::string& name);

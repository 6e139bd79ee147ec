// Names from a server on their way into a local folder: a listing's names, and the file
// names of the platform's records and pages. A server hands names on as it has them, and
// may send "..", "../x", "/abs/x", "C:\x" or names with "\": none of those may be joined
// to a folder, or a download would write outside it. Every such name passes here before
// it becomes a local path (the page extensions' and the record fillers' name checks are
// this one).
// Thread: any.
#pragma once

#include <optional>
#include <string>

// True for a plain file name: not empty, not "." or "..", no "/", "\" or NUL, and no
// drive letter in front ("C:").
bool IsSafeListingName(const std::string& name);

// `folder` joined with `name` when the name is safe; nullopt otherwise.
std::optional<std::string> JoinListingName(const std::string& folder, const std::string& name);

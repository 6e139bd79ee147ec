// IsFileLocked: whether a local file is in use, tested before a download replaces it.
// Thread: any.
#pragma once

#include <filesystem>

// False when nothing is at the path. Otherwise tries to open it for reading while
// sharing nothing: true when that fails (another open of the file, in any process,
// through the file layer; a folder, a FIFO or anything else that is no regular file also
// answers true, at once), false when it succeeds (the probe is closed again at once).
bool IsFileLocked(const std::filesystem::path& path);

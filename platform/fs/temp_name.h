// Unique temporary file names in a folder, as GetTempFileName makes them.
// Thread: any; unique across processes (the name is reserved by creating the file).
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace platform::fs {

// Creates an empty file "<folder>/<pre><hex>.tmp" and gives its path: <pre> is the first
// three characters of `prefix` (fewer when it is shorter), <hex> a number of one to four
// upper-case hexadecimal digits not yet used in the folder. Errors: the folder's
// (ERROR_PATH_NOT_FOUND when missing), ERROR_INVALID_NAME for a prefix Windows refuses,
// ERROR_FILE_EXISTS when all 65,535 numbers are taken.
Result<std::filesystem::path> make_temp_file(const std::filesystem::path& folder,
                                             const std::string& prefix);

}  // namespace platform::fs

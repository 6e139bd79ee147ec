// The names Windows accepts for a file or folder it creates.
// Thread: any.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform::fs {

// False for an empty name, ".", "..", and a name with a control character or
// one of < > : " / \ | ? * (CreateFile and MoveFile give ERROR_INVALID_NAME).
bool is_valid_windows_name(std::string_view name);

// is_valid_windows_name of the last component of `path`.
bool has_valid_windows_name(const std::filesystem::path& path);

}  // namespace platform::fs

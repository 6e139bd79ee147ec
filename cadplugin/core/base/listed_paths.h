// Drawing paths listed in hand-off files ("LF%d" of "TmpCmdData.ini"). The client writes
// them whole, and they are read into buffers of kListedPathChars characters: a longer path
// would come out cut, and a cut path may name another drawing, which would then be
// changed, checked or plotted in the listed one's place. Such a path is refused and told.
// Thread: the host's UI thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cad/host/host_api.h"

inline constexpr std::size_t kListedPathChars = 2048;

// The path under `key` ("" when the key is missing), or nothing when it is longer than
// kListedPathChars - 1 characters: then "\n==错误：图纸路径超过2047个字符，<refusal>：<path>\n"
// is printed on the command line of `host`, or of the loaded plug-in when `host` is null.
std::optional<std::string> ReadListedPath(const std::filesystem::path& file,
                                          std::string_view section, std::string_view key,
                                          std::string_view refusal,
                                          platform::cad::Host* host = nullptr);

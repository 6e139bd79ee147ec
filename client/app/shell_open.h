// Opens through the shell with the failure told: the shell of this system shows nothing
// when a document has no program or a program cannot start, so the client shows the
// shell's reason in a box, and the caller hears that nothing opened.
// Thread: any (a page's renderer thread or the main thread; the box pumps that thread).
#pragma once

#include <string>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/win/types.h"

// "无法打开[%s]：%s" with the file and the shell's reason: what a failed open tells.
inline constexpr const char* kShellOpenFailedFormat = "无法打开[%s]：%s";

// The shell's open of `open` (the started program getting `environment` as
// shell_execute says); when it fails, `format` (two %s: the file and the shell's reason)
// in an OK box over `owner`, and false.
bool ShellOpenOrTell(const platform::shell::ShellOpen& open, platform::win::Hwnd owner,
                     const char* format = kShellOpenFailedFormat,
                     const std::vector<std::string>& environment = {});

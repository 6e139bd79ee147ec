// printf-style formatting into std::string that also takes the Windows size prefixes
// "%I64d", "%I64u", "%I64x" (64-bit) and "%I32d" (32-bit), so format texts written
// for Windows can be used as they stand. glibc would read the "I" as its own flag.
// "%s" takes UTF-8 text (const char*). Thread: any.
#pragma once

#include <cstdarg>
#include <string>

namespace platform::text {

std::string format(const char* fmt, ...);
std::string vformat(const char* fmt, va_list args);

// The format text with the Windows size prefixes rewritten for the C library.
std::string translate_format(const char* fmt);

}  // namespace platform::text

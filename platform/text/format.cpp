/*
 * Formats in two steps: the format text is rewritten for the C library, then printed into a small
 * buffer or, if that is too short, into one of the exact size.
 */
#include "platform/text/format.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::text {

std::string translate_format(const char* fmt) {
  std::string out;
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    // A doubled percent sign is copied whole, so that its second half does not start a new
    // conversion.
    if (*p == '%') {
      out += *p++;
      continue;
    }
    // Flags, width and precision pass unchanged.
    while (*p && std::strchr("-+ #0'123456789.*", *p))
      out += *p++;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      out += "ll";
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      // Plain int is already 32 bits wide here, so the prefix is dropped: %08I32x becomes %08x,
      // while %08I64x becomes %08llx.
      p += 3;
    } else if (p[0] == 'I' && std::strchr("diouxX", p[1])) {
      out += 'z';  // pointer-sized, as "%Iu" means on Windows
      p += 1;
    }
  }
  return out;
}

std::string vformat(const char* fmt, va_list args) {
  std::string translated = translate_format(fmt);
  va_list copy;
  // Printing uses up a va_list, so the first attempt works on a copy and args stays fresh for the
  // second.
  va_copy(copy, args);
  char small[256];
  int needed = std::vsnprintf(small, sizeof small, translated.c_str(), copy);
  va_end(copy);
  if (needed < 0)
    return std::string();
  // The count leaves out the closing zero: 255 characters still fit, 256 need the larger buffer.
  if (static_cast<size_t>(needed) < sizeof small)
    return std::string(small, static_cast<size_t>(needed));
  std::vector<char> big(static_cast<size_t>(needed) + 1);
  std::vsnprintf(big.data(), big.size(), translated.c_str(), args);
  return std::string(big.data(), static_cast<size_t>(needed));
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  return out;
}

}  // namespace platform::text

// What Windows' code page 936 has beyond the C library's CP936, which converts every other
// character exactly as Windows does: the codes of the user-defined areas and of the gaps
// between the standard characters (read as private-use characters from U+E000 on), the byte
// 0xFF (U+F8F5), and the best fit with which Windows writes about 400 characters that the
// code page lacks (an accented capital as its small letter, a superscript digit as the
// digit, the cent sign as the full-width one, a compatibility ideograph as its ideograph).
// The table is generated (cp936_windows_table.py). Internal to platform/text. Thread: any.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::text::detail {

// The character Windows reads for `code` (a byte 0x80-0xFF, or lead << 8 | trail) where
// the C library reads none; nothing when Windows has none either.
std::optional<char16_t> windows_only_character(std::uint16_t code);

struct WindowsCode {
  std::uint16_t code = 0;  // a byte below 0x100, else lead << 8 | trail
  bool best_fit = false;   // a near equivalent: reading it back gives another character
};

// The code Windows writes for `character` where the C library writes none.
std::optional<WindowsCode> windows_code_of(char32_t character);

}  // namespace platform::text::detail

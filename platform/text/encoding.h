// Code pages. Texts are UTF-8 inside every program; "ANSI" is code page 936 and
// appears only where texts cross a boundary that speaks it (the command record,
// hand-off INI files, CSV files, ANSI registry values). UTF-16LE is the form of
// Unicode INI files and of what Windows calls wide text.
//
// Conversions never fail: what the target cannot hold is replaced the way Windows
// replaces it, and `replaced` says that it happened.
// Thread: any (each thread keeps its own converters).
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

inline constexpr unsigned kAnsiCodePage = 936;

// Windows' default character for what code page 936 cannot represent.
inline constexpr char kAnsiDefaultChar = '?';

// U+FFFD, which stands in inside text for bytes that were not valid in their code page.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct Converted {
  std::string text;       // the converted bytes
  bool replaced = false;  // at least one character could not be converted
};

// Code page 936 is Windows' table, with its user-defined areas as the private-use
// characters from U+E000 on (code_page_936.h).

// UTF-8 to code page 936, as Windows writes it. A character that the code page lacks is
// written as Windows' best fit for it where there is one (and `replaced` is set, as the text
// no longer reads the same), else as '?'; a character beyond the basic plane as "??"; each
// invalid UTF-8 sequence as '?'.
Converted utf8_to_ansi(std::string_view utf8);

// Code page 936 to UTF-8, as Windows reads it. A lead byte always takes the byte after it:
// a pair that is no character, and a lead byte at the very end, becomes '?'.
Converted ansi_to_utf8(std::string_view ansi);
// The same with `invalid` in place of that '?': the code-page decoders mark such bytes
// with U+FFFD (code_page.h).
Converted ansi_to_utf8(std::string_view ansi, std::string_view invalid);

// True when every character of `utf8` is valid and representable in code page 936 (a
// best fit does not count).
bool is_ansi_representable(std::string_view utf8);

// UTF-8 to UTF-16 and back. Invalid UTF-8 sequences and unpaired surrogates become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8, bool* replaced = nullptr);
std::string utf16_to_utf8(std::u16string_view utf16, bool* replaced = nullptr);

// UTF-8 to UTF-32 and back. Invalid UTF-8 sequences, surrogates and values above
// U+10FFFF become U+FFFD.
std::u32string utf8_to_utf32(std::string_view utf8, bool* replaced = nullptr);
std::string utf32_to_utf8(std::u32string_view utf32, bool* replaced = nullptr);

// UTF-16 as little-endian bytes (no byte-order mark) and back; an odd last byte is dropped.
std::string utf16_to_le_bytes(std::u16string_view utf16);
std::u16string utf16_from_le_bytes(std::string_view bytes);

// True when every byte is below 0x80: the same text in every code page this build knows.
bool is_ascii(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view bytes);

// The same text with every invalid UTF-8 sequence replaced by U+FFFD.
Converted sanitize_utf8(std::string_view bytes);

}  // namespace platform::text

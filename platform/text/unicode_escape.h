// "\U+XXXX" escapes, the form drawing texts give a character that their code page lacks:
// four hexadecimal digits name a UTF-16 code unit, so a character above U+FFFF is two
// escapes, a high and a low surrogate. Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Characters in "\U+XXXX" ("u" in either case).
inline constexpr size_t kUnicodeEscapeChars = 7;

// The character of the escape at `pos`, advancing past it; a high surrogate escape
// followed by a low one gives their character and advances past both. A surrogate
// escape without its partner gives U+FFFD. Nullopt (and `pos` unchanged) when no
// escape stands at `pos`.
std::optional<char32_t> read_unicode_escape(std::string_view text, size_t& pos);

// `text` with every escape replaced by its character in UTF-8.
std::string decode_unicode_escapes(std::string_view text);

// Appends the escape of `cp`: two escapes, a surrogate pair, above U+FFFF; upper-case
// hexadecimal digits.
void append_unicode_escape(std::string& out, char32_t cp);

}  // namespace platform::text

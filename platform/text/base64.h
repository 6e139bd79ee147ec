// Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/") and "=" padding.
// Thread: any.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// No line breaks: the whole output is one line.
inline constexpr size_t kBase64OneLine = 0;
// The lines of MIME: 76 characters.
inline constexpr size_t kBase64MimeLineChars = 76;

// The length of the encoding of `count` bytes in lines of `line_chars` characters (a
// multiple of 4, or kBase64OneLine) with CR LF between them.
size_t base64_encoded_length(size_t count, size_t line_chars = kBase64OneLine);

// Encodes; with lines, CR LF stands between two lines and never after the last one.
std::string base64_encode(std::string_view bytes, size_t line_chars = kBase64OneLine);

// Decodes, skipping every character outside the alphabet ("=", line breaks, blanks and
// any other). A final group of three characters gives two bytes, of two one byte, of
// one none.
std::string base64_decode(std::string_view text);

// True for strict base64: only the alphabet, whole groups of four, at most two "=" and
// only at the end. The empty text is not.
bool is_strict_base64(std::string_view text);

}  // namespace platform::text

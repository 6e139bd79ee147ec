/*
 * Translates between escapes and code points, using UTF-16 surrogate pairs above U+FFFF. Decoding
 * copies ordinary bytes and asks the reader at each position whether an escape starts there; the
 * reader moves the position only on success.
 */
#include "platform/text/unicode_escape.h"

#include <charconv>

#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// The code unit of the escape at `pos`, or nullopt.
std::optional<char32_t> code_unit_at(std::string_view text, size_t pos) {
  // The length is tested first, which keeps the index reads after it inside the text.
  if (pos + kUnicodeEscapeChars > text.size() || text[pos] != '\\' ||
      (text[pos + 1] != 'U' && text[pos + 1] != 'u') || text[pos + 2] != '+') {
    return std::nullopt;
  }
  unsigned value = 0;
  const char* first = text.data() + pos + 3;
  const char* last = text.data() + pos + kUnicodeEscapeChars;
  auto [end, ec] = std::from_chars(first, last, value, 16);
  // The end must be reached too: "12G4" parses as 0x12 without an error but stops at the G.
  if (ec != std::errc() || end != last)
    return std::nullopt;
  return static_cast<char32_t>(value);
}

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<char32_t> read_unicode_escape(std::string_view text, size_t& pos) {
  std::optional<char32_t> unit = code_unit_at(text, pos);
  if (!unit)
    return std::nullopt;
  pos += kUnicodeEscapeChars;
  if (is_high_surrogate(*unit)) {
    // The position already stands past the high half, so a following escape that is no low half is
    // left for the next read.
    std::optional<char32_t> low = code_unit_at(text, pos);
    if (low && is_low_surrogate(*low)) {
      pos += kUnicodeEscapeChars;
      // Each half carries ten bits: D83D gives 0x3D << 10 = 0xF400, DE00 gives 0x200, and with
      // 0x10000 the sum is 0x1F600.
      return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }
    return kReplacementCodePoint;
  }
  if (is_low_surrogate(*unit))
    return kReplacementCodePoint;
  return unit;
}

std::string decode_unicode_escapes(std::string_view text) {
  if (text.find('\\') == std::string_view::npos)
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    if (std::optional<char32_t> cp = read_unicode_escape(text, pos))
      append_utf8(out, *cp);
    else
      out += text[pos++];
  }
  return out;
}

void append_unicode_escape(std::string& out, char32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto append_unit = [&](char32_t unit) {
    out += "\\U+";
    for (int shift = 12; shift >= 0; shift -= 4)
      out += kHex[(unit >> shift) & 0xF];
  };
  if (cp >= 0x10000) {
    // Up to U+10FFFF this leaves 20 bits, ten for each half: 0x1F600 gives 0xF600, hence D83D and
    // DE00.
    char32_t v = cp - 0x10000;
    append_unit(0xD800 + (v >> 10));
    append_unit(0xDC00 + (v & 0x3FF));
  } else {
    append_unit(cp);
  }
}

}  // namespace platform::text

// UTF-8 code points, one at a time: the one encoder and decoder that every conversion
// and codec builds on. Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// U+FFFD, which stands in for what could not be decoded.
inline constexpr char32_t kReplacementCodePoint = 0xFFFD;

// True for the bytes 10xxxxxx, which continue a sequence and never begin a character.
inline bool is_utf8_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length that a lead byte announces (1-4), or 0 for a byte that cannot lead.
inline size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// Decodes the code point at `pos` and advances past it. An ill-formed sequence (bad
// lead, missing or bad continuation, overlong form, surrogate, above U+10FFFF) gives
// U+FFFD, sets *replaced and advances by one byte.
inline char32_t decode_utf8(std::string_view s, size_t& pos, bool* replaced) {
  unsigned char lead = static_cast<unsigned char>(s[pos]);
  size_t length = utf8_sequence_length(lead);
  auto bad = [&]() -> char32_t {
    ++pos;
    if (replaced)
      *replaced = true;
    return kReplacementCodePoint;
  };
  if (length == 0 || pos + length > s.size())
    return bad();
  if (length == 1) {
    ++pos;
    return lead;
  }
  char32_t cp = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80)
      return bad();
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return bad();
  pos += length;
  return cp;
}

// Appends `cp` in UTF-8. A surrogate or a value above U+10FFFF has no UTF-8 form and
// appends U+FFFD.
inline void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    cp = kReplacementCodePoint;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The first `count` characters of a UTF-8 text (all of it when shorter): a character is
// never cut inside its sequence.
inline std::string_view utf8_prefix(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && is_utf8_continuation(static_cast<unsigned char>(text[at])))
      ++at;
  }
  return text.substr(0, at);
}

}  // namespace platform::text

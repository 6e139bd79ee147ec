/*
 * Encodes bytes against a caller's sets and decodes them again through the shared digit reader.
 * Decoding is strict: one malformed escape discards the whole result.
 */
#include "platform/text/percent.h"

namespace platform::text {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string percent_encode(std::string_view bytes, const PercentEncoding& encoding) {
  const char* digits =
      encoding.hex_case == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // The worst case, in which each byte becomes three characters.
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    // Unsigned, so that bytes from 0x80 up index the set correctly and shift to a digit below 16.
    auto byte = static_cast<unsigned char>(c);
    // A byte in both sets stays as it is, because this test comes first.
    if (encoding.kept.contains(byte)) {
      out += c;
    } else if (encoding.as_plus.contains(byte)) {
      out += '+';
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: in "a%4", i is 1 and 1 + 2 reaches the size 3.
    if (i + 2 >= text.size())
      return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace platform::text

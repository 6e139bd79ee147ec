/*
 * Converts between bytes and base64 text, three bytes to four characters. Encoding and its length
 * calculation share the same group and line arithmetic, so the reserved size matches the output.
 * Decoding and the strict check share one lookup table, but the decoder skips foreign characters
 * where the strict check refuses them.
 */
#include "platform/text/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform::text {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupChars = 4;

// The alphabet index of each byte, -1 outside it.
constexpr std::array<std::int8_t, 256> make_alphabet_index() {
  std::array<std::int8_t, 256> index{};
  for (auto& value : index)
    value = -1;
  // The cast to unsigned char keeps the index from going negative where char is signed.
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    index[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return index;
}
constexpr std::array<std::int8_t, 256> kAlphabetIndex = make_alphabet_index();

// 76 characters give 19 groups; 0 gives 0, which the callers take as no line breaks.
size_t groups_per_line(size_t line_chars) {
  return line_chars / kGroupChars;
}

}  // namespace

size_t base64_encoded_length(size_t count, size_t line_chars) {
  size_t groups = (count + 2) / 3;
  size_t per_line = groups_per_line(line_chars);
  // The guards avoid a wrap of groups - 1 and a division by zero. For 58 bytes in lines of 76: 20
  // groups, (20 - 1) / 19 = 1 break, 80 + 2 = 82 characters.
  size_t breaks = groups == 0 || per_line == 0 ? 0 : (groups - 1) / per_line;
  return groups * kGroupChars + breaks * 2;
}

std::string base64_encode(std::string_view bytes, size_t line_chars) {
  std::string out;
  out.reserve(base64_encoded_length(bytes.size(), line_chars));
  size_t per_line = groups_per_line(line_chars);
  size_t groups = (bytes.size() + 2) / 3;
  for (size_t group = 0; group < groups; ++group) {
    if (per_line > 0 && group > 0 && group % per_line == 0)
      out += "\r\n";
    size_t at = group * 3;
    size_t have = std::min<size_t>(3, bytes.size() - at);
    // Bytes go through uint8_t so that values from 0x80 up are not sign-extended over the others.
    // Missing bytes stay zero: "Ma" gives 0x4D6100, whose six-bit parts 19, 22 and 4 read "TWE",
    // then "=".
    std::uint32_t n = static_cast<std::uint8_t>(bytes[at]) << 16;
    if (have > 1)
      n |= static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    if (have > 2)
      n |= static_cast<std::uint8_t>(bytes[at + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += have > 1 ? kAlphabet[(n >> 6) & 63] : '=';
    out += have > 2 ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / kGroupChars * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;  // alphabet characters in the current group
  for (char c : text) {
    int value = kAlphabetIndex[static_cast<unsigned char>(c)];
    if (value < 0)
      continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++held == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      held = 0;
    }
  }
  // Three characters hold 18 bits, of which the low 2 are filler; two hold 12 bits with 4 of
  // filler. The shifts drop them. A single character has only 6 bits, too few for a byte.
  if (held == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  } else if (held == 2) {
    out += static_cast<char>((bits >> 4) & 0xFF);
  }
  return out;
}

bool is_strict_base64(std::string_view text) {
  if (text.empty() || text.size() % kGroupChars != 0)
    return false;
  size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
    } else if (kAlphabetIndex[static_cast<unsigned char>(c)] < 0 || padding > 0) {
      return false;
    }
  }
  return padding <= 2;
}

}  // namespace platform::text

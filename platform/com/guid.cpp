/*
 * Converts identifiers between their binary fields and the 38-character braced text. Parsing
 * checks the length and punctuation first and then reads the hexadecimal groups at fixed
 * positions, so it accepts one layout only.
 */
#include "platform/com/guid.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text/percent.h"

namespace platform::com {
namespace {

// Reads `digits` hexadecimal digits from text[at...]; false on any other character.
bool read_hex(std::string_view text, size_t at, int digits, uint32_t* out) {
  // The caller must make sure that text holds all the digits. The output is written only after the
  // last one has been read.
  uint32_t value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = text::hex_value(text[at + i]);
    if (digit < 0)
      return false;
    // Each digit shifts the earlier ones up by four bits: "8D97" goes 0x8, 0x8D, 0x8D9, 0x8D97.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  *out = value;
  return true;
}

}  // namespace

std::string to_text(const Guid& guid) {
  // The text takes 38 characters and a terminator, 39 in all.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

std::optional<Guid> parse_guid(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  constexpr size_t kLength = 38;
  // The size is compared first, which keeps the fixed indexes here and below in range.
  if (text.size() != kLength || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-')
    return std::nullopt;
  Guid guid;
  uint32_t value = 0;
  if (!read_hex(text, 1, 8, &guid.data1))
    return std::nullopt;
  if (!read_hex(text, 10, 4, &value))
    return std::nullopt;
  guid.data2 = static_cast<uint16_t>(value);
  if (!read_hex(text, 15, 4, &value))
    return std::nullopt;
  guid.data3 = static_cast<uint16_t>(value);
  // The step from 22 to 25 skips the hyphen at 24.
  constexpr size_t kByteStarts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!read_hex(text, kByteStarts[i], 2, &value))
      return std::nullopt;
    guid.data4[i] = static_cast<uint8_t>(value);
  }
  return guid;
}

Guid guid_of(std::string_view text) {
  std::optional<Guid> guid = parse_guid(text);
  if (!guid) {
    // The view need not end in a null, so its length is passed along.
    std::fprintf(stderr, "malformed identifier in the code: %.*s\n", static_cast<int>(text.size()),
                 text.data());
    std::abort();
  }
  return *guid;
}

}  // namespace platform::com

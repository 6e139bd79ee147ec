/*
 * Tests text byte by byte for control characters and builds the message that refuses it, with
 * those bytes escaped.
 */
#include "cadplugin/core/base/command_text.h"

#include <algorithm>

#include "platform/text/format.h"

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool IsControl(char c) {
  // Plain char may be signed; without the cast the bytes of UTF-8 Chinese text would be negative,
  // fall below 0x20 and count as control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < kFirstPrintable || byte == kDelete;
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

std::string ShowControlCharacters(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (IsControl(c))
      shown += platform::text::format("\\x%02X", static_cast<unsigned char>(c));
    else
      shown += c;
  }
  return shown;
}

std::string ControlCharacterRefusal(std::string_view what, std::string_view text) {
  return "\n==错误：文本含有控制字符，不予" + std::string(what) + "：" +
         ShowControlCharacters(text) + "\n";
}

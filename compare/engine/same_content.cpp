#include "compare/engine/same_content.h"

#include <array>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/cad/base/tag.h"
#include "platform/cad/entities/entity.h"

namespace dxf = platform::cad::dxf;

namespace {

// Group codes below this are classed through a table built once; the rest by value_type.
constexpr int kTabledCodes = 1072;

bool IsNumberType(int code) {
  dxf::ValueType type = dxf::value_type(code);
  return type == dxf::ValueType::kReal || type == dxf::ValueType::kInteger ||
         type == dxf::ValueType::kBool;
}

bool IsNumberCode(int code) {
  static const std::array<bool, kTabledCodes> kNumberCodes = [] {
    std::array<bool, kTabledCodes> table{};
    for (int c = 0; c < kTabledCodes; ++c)
      table[static_cast<size_t>(c)] = IsNumberType(c);
    return table;
  }();
  if (code >= 0 && code < kTabledCodes)
    return kNumberCodes[static_cast<size_t>(code)];
  return IsNumberType(code);
}

bool HasLetterBit(std::string_view text) {
  unsigned char bits = 0;
  for (char c : text)
    bits |= static_cast<unsigned char>(c);
  return (bits & 0x40) != 0;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Every letter has bit 0x40 set; digits, signs, the point and blanks have not. So a number
// none of whose characters has it holds no "inf" or "nan", and one whose only letter is an
// exponent mark followed by at most kMaxPlainExponentDigits digits is bounded in size; the
// number reader takes either as a decimal number or refuses it (and then both sides read
// the same fallback).
bool IsPlainNumber(std::string_view text) {
  if (text.size() > kMaxPlainNumberChars)
    return false;
  if (!HasLetterBit(text))
    return true;
  const size_t mark = text.find_first_of("eE");
  if (mark == std::string_view::npos || HasLetterBit(text.substr(0, mark)))
    return false;
  size_t at = mark + 1;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    ++at;
  const size_t digits = text.size() - at;
  if (digits == 0 || digits > kMaxPlainExponentDigits)
    return false;
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at]))
      return false;
  }
  return true;
}

}  // namespace

bool HaveSameContent(const platform::cad::Entity& entity1, const platform::cad::Entity& entity2) {
  if (typeid(entity1) != typeid(entity2))
    return false;
  const size_t count = entity1.tag_count();
  if (count != entity2.tag_count())
    return false;
  for (size_t i = 0; i < count; ++i) {
    const int code = entity1.tag_code(i);
    const std::string_view value = entity1.tag_value(i);
    if (code != entity2.tag_code(i) || value != entity2.tag_value(i))
      return false;
    if (IsNumberCode(code) && !IsPlainNumber(value))
      return false;
  }
  return true;
}

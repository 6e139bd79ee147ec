/*
 * Sorts group codes into value types by fixed ranges, and turns numbers and handles into tag text
 * and back. Each parser trims blanks, then accepts the text only when std::from_chars consumes all
 * of it. The formatters write text that the matching parser reads back to the same value, except
 * that a real which is not finite is written as zero.
 */
#include "platform/cad/base/tag.h"

#include <array>
#include <charconv>
#include <cmath>

namespace platform::cad::dxf {

namespace {

bool in(int code, int first, int last) {
  return code >= first && code <= last;
}

// Only spaces and tabs go. Another stray character, such as a carriage return, stays and makes the
// parse fail. The result is a view into the caller's text, not a copy.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

// The ranges do not overlap, so the order of the tests has no effect; a new range must keep that.
// For instance 1004 is binary and 1005 a handle, while 1000 to 1003 fall through to text.
ValueType value_type(int code) {
  if (code == 5 || code == 105 || in(code, 320, 369) || in(code, 390, 399) || in(code, 480, 481) ||
      code == 1005) {
    return ValueType::kHandle;
  }
  if (in(code, 310, 319) || code == 1004)
    return ValueType::kBinary;
  if (in(code, 10, 59) || in(code, 110, 149) || in(code, 210, 239) || in(code, 460, 469) ||
      in(code, 1010, 1059)) {
    return ValueType::kReal;
  }
  if (in(code, 290, 299))
    return ValueType::kBool;
  if (in(code, 60, 79) || in(code, 90, 99) || in(code, 160, 179) || in(code, 270, 289) ||
      in(code, 370, 389) || in(code, 400, 409) || in(code, 420, 429) || in(code, 440, 459) ||
      in(code, 1060, 1071)) {
    return ValueType::kInteger;
  }
  return ValueType::kText;
}

bool is_point_code(int code) {
  return in(code, 10, 18) || in(code, 110, 112) || in(code, 1010, 1013);
}

std::optional<double> parse_real(std::string_view text) {
  text = trim_blanks(text);
  // from_chars takes a minus sign but no plus, so "+2.5" would be refused without this step.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number followed by anything else is refused: "2.5mm" stops at the first m, short of the end.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
  text = trim_blanks(text);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.0" gives nullopt, since parsing stops at the point, and so does a value beyond 64 bits.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Takes hexadecimal digits of either case, without sign or prefix: "1f" gives 31, while "0x1F"
// stops at the x and gives nullopt.
std::optional<std::uint64_t> parse_handle(std::string_view text) {
  text = trim_blanks(text);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::string format_real(double value) {
  if (!std::isfinite(value))
    value = 0.0;  // DXF has no text for infinities or NaN
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), end);
  // to_chars writes 5.0 as "5", which becomes "5.0" here; "1e+30" already has its exponent and
  // stays.
  if (text.find_first_of(".e") == std::string::npos)
    text += ".0";
  return text;
}

std::string format_integer(std::int64_t value) {
  return std::to_string(value);
}

std::string format_handle(std::uint64_t value) {
  std::array<char, 20> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
  std::string text(buffer.data(), end);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

Tag real_tag(int code, double value) {
  return Tag{code, format_real(value)};
}
Tag integer_tag(int code, std::int64_t value) {
  return Tag{code, format_integer(value)};
}
Tag handle_tag(int code, std::uint64_t value) {
  return Tag{code, format_handle(value)};
}

}  // namespace platform::cad::dxf

// The lowest layer of DXF: a tag is a group code and its value. Which codes hold texts,
// reals, integers or handles is declared once, in value_type().
//
// A tag keeps its value as text: for texts the UTF-8 form (decoded from the file's code
// page), for numbers and handles the exact characters read from the file, so that what is
// not changed is written back exactly as it was read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cad::dxf {

enum class ValueType {
  kText,     // free text: converted between the file's code page and UTF-8
  kReal,     // a double
  kInteger,  // 16-, 32- or 64-bit integer, or an 8-bit flag
  kBool,     // 0 or 1 (codes 290-299)
  kHandle,   // hexadecimal handle text
  kBinary,   // hexadecimal byte chunk
};

// The type of the values of `code`. Codes outside every range count as text, so that a file
// with a code this table does not know is still kept.
ValueType value_type(int code);

// True for the first code of a point (10-18, 110-112, 1010-1013): its y and z follow as
// code+10 and code+20.
bool is_point_code(int code);

struct Tag {
  int code = 0;
  std::string value;

  bool operator==(const Tag&) const = default;
};

// Value parsing; nullopt when the text is not a number of that kind. Leading and trailing
// blanks are allowed, as AutoCAD pads integers.
std::optional<double> parse_real(std::string_view text);
std::optional<std::int64_t> parse_integer(std::string_view text);
std::optional<std::uint64_t> parse_handle(std::string_view text);

// Shortest text that reads back as exactly `value`; always with a '.' or an exponent so it
// reads as a real everywhere.
std::string format_real(double value);
std::string format_integer(std::int64_t value);
// Upper-case hexadecimal without leading zeros ("0" for 0).
std::string format_handle(std::uint64_t value);

Tag real_tag(int code, double value);
Tag integer_tag(int code, std::int64_t value);
Tag handle_tag(int code, std::uint64_t value);

}  // namespace platform::cad::dxf

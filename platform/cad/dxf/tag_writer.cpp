/*
 * Appends tags to a growing text, encoding only text values, and sets a header's version and code
 * page in place.
 */
#include "platform/cad/dxf/tag_writer.h"

#include <array>
#include <charconv>

#include "platform/cad/dxf/text_codec.h"

namespace platform::cad::dxf {

void TagWriter::write(int code, std::string_view value) {
  std::array<char, 8> digits{};
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), code);
  size_t length = static_cast<size_t>(end - digits.data());
  if (length < 3)
    out_.append(3 - length, ' ');
  out_.append(digits.data(), length);
  out_ += line_ending_;
  if (value_type(code) == ValueType::kText) {
    out_ += encode_for_file(value);
  } else {
    out_ += value;
  }
  out_ += line_ending_;
}

void TagWriter::write(const Tag& tag) {
  write(tag.code, tag.value);
}

void make_r2004_header(std::vector<Tag>& tags) {
  size_t i = 0;
  // Comment tags (999) may stand before the first section.
  while (i < tags.size() && tags[i].code == 999)
    ++i;
  if (i + 1 >= tags.size() || tags[i] != Tag{0, "SECTION"} || tags[i + 1] != Tag{2, "HEADER"}) {
    return;
  }
  // The value is the tag after the name, hence the i + 1 bound. Code 0 ends the header, so later
  // sections stay untouched, and a variable that is absent is not added.
  for (i += 2; i + 1 < tags.size() && tags[i].code != 0; ++i) {
    if (tags[i].code != 9)
      continue;
    if (tags[i].value == "$ACADVER")
      tags[i + 1].value = kWrittenVersion;
    if (tags[i].value == "$DWGCODEPAGE")
      tags[i + 1].value = kWrittenCodePage;
  }
}

}  // namespace platform::cad::dxf

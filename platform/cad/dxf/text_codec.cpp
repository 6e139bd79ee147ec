/*
 * Converts texts between the bytes of a DXF file and UTF-8. Reading goes through the code page
 * first, then the \U+ escapes, then the \M+ escapes; writing produces code page bytes, with \U+
 * escapes for characters the page lacks. Malformed escapes are left as text, while a well-formed
 * \M+ escape that names no character becomes the replacement character.
 */
#include "platform/cad/dxf/text_codec.h"

#include <charconv>

#include "platform/text/encoding.h"
#include "platform/text/unicode_escape.h"
#include "platform/text/utf8.h"

namespace platform::cad::dxf {

namespace {

// "\M+nXXXX": n names the code page of the double-byte character XXXX.
constexpr unsigned kMbcsEscapeCodePages[] = {932, 950, 949, 1361, 936};
// Backslash, M, plus and the page digit, then four hex digits.
constexpr size_t kMbcsEscapeChars = 8;

// The decoder of a drawing's code page: the host's ANSI page for one that is not known.
text::CodePageDecoder open_decoder(unsigned code_page) {
  if (std::optional<text::CodePageDecoder> decoder = text::CodePageDecoder::open(code_page))
    return std::move(*decoder);
  return std::move(*text::CodePageDecoder::open(text::kAnsiCodePage));
}

}  // namespace

unsigned code_page_from_name(std::string_view name) {
  if (name == "UTF8" || name == "UTF-8" || name == "utf8")
    return kUtf8CodePage;
  std::string_view digits = name;
  if (digits.size() > 5 && (digits.substr(0, 5) == "ANSI_" || digits.substr(0, 5) == "ansi_")) {
    digits.remove_prefix(5);
  } else if (digits.size() > 3 && (digits.substr(0, 3) == "DOS" || digits.substr(0, 3) == "dos")) {
    digits.remove_prefix(3);
  } else {
    return 0;
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits must reach the end of the name: "ANSI_936" gives 936, "ANSI_936x" gives 0.
  if (ec != std::errc() || end != digits.data() + digits.size())
    return 0;
  return value;
}

TextDecoder::TextDecoder(unsigned code_page) : decoder_(open_decoder(code_page)) {}

// A quick test that may say yes in vain: a malformed escape such as "\U+12" also counts, and
// decode then leaves it as it is.
bool TextDecoder::needs_decoding(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    auto c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x80)
      return true;
    if (c == '\\' && i + 2 < raw.size() &&
        (raw[i + 1] == 'U' || raw[i + 1] == 'u' || raw[i + 1] == 'M' || raw[i + 1] == 'm') &&
        raw[i + 2] == '+') {
      return true;
    }
  }
  return false;
}

std::string TextDecoder::decode(std::string_view raw) {
  // The code page comes first because the second byte of a double-byte character can be 0x5C,
  // which would pass for a backslash if escapes were sought in the raw bytes.
  text::Converted converted = decoder_.decode(raw);
  if (converted.replaced)
    ++texts_with_invalid_bytes_;
  return decode_mbcs_escapes(text::decode_unicode_escapes(converted.text));
}

std::string decode_mbcs_escapes(std::string_view utf8) {
  if (utf8.find('\\') == std::string_view::npos)
    return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    unsigned bytes = 0;
    // The length is tested first, so the indexes after it stay inside the text.
    bool escape = pos + kMbcsEscapeChars <= utf8.size() && utf8[pos] == '\\' &&
                  (utf8[pos + 1] == 'M' || utf8[pos + 1] == 'm') && utf8[pos + 2] == '+' &&
                  utf8[pos + 3] >= '1' && utf8[pos + 3] <= '5';
    if (escape) {
      const char* first = utf8.data() + pos + 4;
      auto [end, ec] = std::from_chars(first, first + 4, bytes, 16);
      // Parsing stops at the first character that is no hex digit, so all four must have been
      // used.
      escape = ec == std::errc() && end == first + 4;
    }
    if (!escape) {
      out += utf8[pos++];
      continue;
    }
    const char pair[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
    // For "\M+5B0A1", '5' - '1' = 4 selects 936 and the pair is B0 A1. "\M+54142" would give "AB",
    // two characters, and so ends as the replacement character.
    std::optional<text::Converted> decoded = text::code_page_to_utf8(
        kMbcsEscapeCodePages[utf8[pos + 3] - '1'], std::string_view(pair, sizeof pair));
    // The escape names one double-byte character: two that single bytes give are none.
    if (decoded && !decoded->replaced && !decoded->text.empty() &&
        text::utf8_sequence_length(static_cast<unsigned char>(decoded->text[0])) ==
            decoded->text.size())
      out += decoded->text;
    else
      out += text::kReplacementCharacter;
    pos += kMbcsEscapeChars;
  }
  return out;
}

std::string encode_for_file(std::string_view utf8) {
  // A line break inside a value would end its line: it travels as an escape.
  if (utf8.find_first_of("\r\n") != std::string_view::npos) {
    std::string escaped;
    for (char c : utf8) {
      if (c == '\r') {
        escaped += "\\U+000D";
      } else if (c == '\n') {
        escaped += "\\U+000A";
      } else {
        escaped += c;
      }
    }
    // No line break is left in the escaped text, so this recurses only once.
    return encode_for_file(escaped);
  }
  if (text::is_ascii(utf8))
    return std::string(utf8);
  // Texts that fit the code page are converted in one go; the slower loop runs only when something
  // was replaced.
  text::Converted whole = text::utf8_to_ansi(utf8);
  if (!whole.replaced)
    return std::move(whole.text);
  // Character by character: what the code page lacks, and what is no UTF-8, is escaped.
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    size_t start = pos;
    // Moves pos past the sequence read, so seq is exactly the bytes of this character.
    char32_t cp = text::decode_utf8(utf8, pos, nullptr);
    std::string_view seq = utf8.substr(start, pos - start);
    if (cp < 0x80) {
      out += seq;
      continue;
    }
    text::Converted one = text::utf8_to_ansi(seq);
    if (one.replaced)
      text::append_unicode_escape(out, cp);
    else
      out += one.text;
  }
  return out;
}

}  // namespace platform::cad::dxf

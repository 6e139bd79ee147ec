// Texts and encodings of system_utils.h.
#include <cctype>

#include "client/sysutil/system_utils.h"
#include "common/encoding/text_encoding.h"
#include "platform/text/encoding.h"

namespace {

// "%u" and its four hexadecimal digits.
constexpr size_t kUnicodeEscapeChars = 6;

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for other characters; callers test
// for the negative value before using it.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// Yields 0 when fewer than two characters remain at `at` or either one is not a digit; "fF" gives
// 15 * 16 + 15 = 255.
int HexByte(const std::string& text, size_t at) {
  if (at + 2 > text.size())
    return 0;
  int high = HexDigit(static_cast<unsigned char>(text[at]));
  int low = HexDigit(static_cast<unsigned char>(text[at + 1]));
  return high < 0 || low < 0 ? 0 : high * 16 + low;
}

}  // namespace

// Empty pieces are dropped: "a,,b," split at "," gives "a" and "b" and returns 2. An empty
// separator leaves the whole text as one part. `parts` is cleared before `text` is read, so `text`
// must not be one of its elements.
int SplitText(const std::string& text, const std::string& separator,
              std::vector<std::string>& parts) {
  parts.clear();
  int added = 0;
  size_t start = 0;
  if (!separator.empty()) {
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
      if (at > start) {
        parts.push_back(text.substr(start, at - start));
        ++added;
      }
      start = at + separator.size();
    }
  }
  if (start < text.size()) {
    parts.push_back(text.substr(start));
    ++added;
  }
  return added;
}

void UnescapeText(std::string& text) {
  // Escapes name UTF-16 code units, so the work is done in UTF-16: a pair of escaped
  // surrogates becomes one character again.
  std::u16string wide = platform::text::utf8_to_utf16(text);
  std::u16string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size();) {
    // The length test comes first and keeps the reads ahead in range. A cut-off escape such as
    // "%u41" at the end is copied as it stands.
    if (wide[i] == u'%' && i + kUnicodeEscapeChars <= wide.size() && wide[i + 1] == u'u') {
      unsigned code = 0;
      bool hex = true;
      for (size_t k = 2; k < kUnicodeEscapeChars; ++k) {
        int digit = HexDigit(wide[i + k]);
        if (digit < 0)
          hex = false;
        code = code * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
      }
      // A zero code is dropped, so no escape can put a NUL into the text.
      if (hex && code != 0)
        out.push_back(static_cast<char16_t>(code));
      // All six units are consumed even when a digit was bad: "%u00G1x" becomes "x".
      i += kUnicodeEscapeChars;
    } else {
      out.push_back(wide[i]);
      ++i;
    }
  }
  text = platform::text::utf16_to_utf8(out);
}

std::string EncodeUrlText(const std::string& text) {
  // The Windows client passed the text through the ANSI code page first: characters it
  // lacks arrive as "?".
  std::string ansi = platform::text::utf8_to_ansi(text).text;
  return UrlEncode(platform::text::ansi_to_utf8(ansi).text);
}

// On false `text` keeps its old value, because it is assigned only after the length check.
bool EncodeBase64Text(std::string& text) {
  std::string ansi = platform::text::utf8_to_ansi(text).text;
  std::string encoded = Base64Encode(ansi);
  if (encoded.size() >= kBase64TextLimitChars)
    return false;
  text = encoded;
  return true;
}

// Reads the first, middle and last pair and puts red in the low byte. "FF8000" has pairs at 0, 2
// and 4, giving 255 + 128 * 256 + 0 = 33023. Text shorter than two characters gives 0.
void HexTextToColor(const std::string& text, COLORREF& colour) {
  size_t middle = text.size() >= 2 ? (text.size() - 2) / 2 : 0;
  size_t last = text.size() >= 2 ? text.size() - 2 : 0;
  COLORREF red = static_cast<COLORREF>(HexByte(text, 0));
  COLORREF green = static_cast<COLORREF>(HexByte(text, middle));
  COLORREF blue = static_cast<COLORREF>(HexByte(text, last));
  colour = red + green * 256 + blue * 65536;
}

// Texts between the bytes of a DXF file and UTF-8 inside. Files up to AC1018 hold texts in
// the code page of $DWGCODEPAGE, with "\U+XXXX" for characters the code page lacks; from
// AC1021 on they are UTF-8. This host writes code page 936 only.
// Thread: any.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/code_page.h"

namespace platform::cad::dxf {

// The code page named by a $DWGCODEPAGE value ("ANSI_936" -> 936); 0 when it names none
// this host knows. "UTF8" and "UTF-8" give 65001.
unsigned code_page_from_name(std::string_view dwgcodepage);

inline constexpr unsigned kUtf8CodePage = text::kUtf8CodePage;

// Decodes file texts of one code page (the host's ANSI page for one it does not know).
// Bytes that are not characters of the code page become U+FFFD; "\U+XXXX" and "\M+nXXXX"
// escapes become their character.
class TextDecoder {
 public:
  explicit TextDecoder(unsigned code_page);

  // True when `raw` needs decoding at all (a byte above 0x7F or a "\U+" escape).
  static bool needs_decoding(std::string_view raw);
  std::string decode(std::string_view raw);
  // How many texts decoded so far held bytes that are no characters of the code page.
  size_t texts_with_invalid_bytes() const { return texts_with_invalid_bytes_; }
  unsigned code_page() const { return decoder_.code_page(); }

 private:
  text::CodePageDecoder decoder_;
  size_t texts_with_invalid_bytes_ = 0;
};

// UTF-8 to code page 936 file text; characters that the code page lacks become "\U+XXXX"
// (two escapes, a surrogate pair, above U+FFFF), and so do line breaks. A byte that is
// no UTF-8 is written as the escape of U+FFFD.
std::string encode_for_file(std::string_view utf8);

// Replaces every "\M+nXXXX" escape (a double-byte character XXXX of code page n: 1 932,
// 2 950, 3 949, 4 Johab, 5 936) by its character; U+FFFD when it is none.
std::string decode_mbcs_escapes(std::string_view utf8);

}  // namespace platform::cad::dxf

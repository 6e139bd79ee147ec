// Texts in any Windows code page that this build converts, into UTF-8: what files from
// other machines hold (a drawing names its code page). Code page 936 ("ANSI") has its
// own calls in encoding.h. Thread: any; one decoder belongs to one thread at a time.
#pragma once

#include <optional>
#include <string_view>

#include "platform/text/encoding.h"
#include "platform/text/iconv_converter.h"

namespace platform::text {

inline constexpr unsigned kUtf8CodePage = 65001;

// True for the Windows code pages converted here: the Windows and DOS single-byte pages,
// the double-byte pages 932, 936, 949, 950 and 1361, and UTF-8. iconv gives some other
// numbers to unrelated (EBCDIC) tables, so they are not taken.
bool is_known_code_page(unsigned code_page);

// Decodes bytes of one code page. Each byte that does not begin a character of the code
// page becomes U+FFFD (in code page 936 a lead byte takes the byte after it, as Windows
// reads it: see ansi_to_utf8), and Converted::replaced reports it, so that a caller can
// refuse such a text instead.
class CodePageDecoder {
 public:
  // Nullopt for a code page that is not known (or that iconv lacks).
  static std::optional<CodePageDecoder> open(unsigned code_page);

  unsigned code_page() const { return code_page_; }
  Converted decode(std::string_view bytes);

 private:
  CodePageDecoder(unsigned code_page, detail::IconvConverter converter)
      : code_page_(code_page), converter_(std::move(converter)) {}

  unsigned code_page_;
  detail::IconvConverter converter_;  // for pages other than 936 and UTF-8
};

// One text of `code_page`; nullopt when the code page is not known.
std::optional<Converted> code_page_to_utf8(unsigned code_page, std::string_view bytes);

}  // namespace platform::text

/*
 * Decodes bytes of a numbered Windows code page into UTF-8. Opening a decoder checks the number
 * against a fixed list and prepares iconv only for the pages that need it. Decoding copies plain
 * ASCII, hands UTF-8 and page 936 to the calls in encoding.h, and runs the rest through the
 * converter.
 */
#include "platform/text/code_page.h"

#include <cerrno>
#include <cstdio>

namespace platform::text {
bool is_known_code_page(unsigned code_page) {
  switch (code_page) {
    case 437:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
    case 1361:
    case kUtf8CodePage:
      return true;
    default:
      return false;
  }
}

std::optional<CodePageDecoder> CodePageDecoder::open(unsigned code_page) {
  if (!is_known_code_page(code_page))
    return std::nullopt;
  // These two pages are decoded without iconv, so the converter stays empty and decode must branch
  // off before it reaches its loop.
  if (code_page == kAnsiCodePage || code_page == kUtf8CodePage)
    return CodePageDecoder(code_page, detail::IconvConverter());
  char name[16];
  std::snprintf(name, sizeof name, "CP%u", code_page);
  detail::IconvConverter converter("UTF-8", name);
  if (!converter.valid())
    return std::nullopt;
  return CodePageDecoder(code_page, std::move(converter));
}

Converted CodePageDecoder::decode(std::string_view bytes) {
  if (is_ascii(bytes))
    return Converted{std::string(bytes), false};
  if (code_page_ == kUtf8CodePage)
    return sanitize_utf8(bytes);
  if (code_page_ == kAnsiCodePage)
    return ansi_to_utf8(bytes, kReplacementCharacter);
  Converted result;
  const char* in = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // The loop relies on step to leave in and left at the first byte it could not convert. For the
    // bytes 81 20 78 in page 932 it stops at 81, U+FFFD takes that place, and the next step reads
    // the space and the x.
    if (converter_.step(in, left, result.text) == 0)
      break;
    // Not a character, or one cut off at the end: only its first byte is dropped.
    result.replaced = true;
    result.text += kReplacementCharacter;
    ++in;
    --left;
  }
  return result;
}

std::optional<Converted> code_page_to_utf8(unsigned code_page, std::string_view bytes) {
  std::optional<CodePageDecoder> decoder = CodePageDecoder::open(code_page);
  if (!decoder)
    return std::nullopt;
  return decoder->decode(bytes);
}

}  // namespace platform::text

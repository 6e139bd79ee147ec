#include "platform/text/encoding.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "platform/text/code_page_936.h"
#include "platform/text/iconv_converter.h"
#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// glibc's CP936 is Windows' code page 936 (0x80 is the euro sign).
constexpr const char* kAnsiIconvName = "CP936";

// One iconv converter per direction and thread: iconv_t is not safe to share, and
// opening one per call would dominate the cost of short texts.
detail::IconvConverter open_converter(const char* to, const char* from) {
  detail::IconvConverter converter(to, from);
  if (!converter.valid())
    throw std::logic_error(std::string("iconv cannot convert ") + from + " to " + to);
  return converter;
}

detail::IconvConverter& to_ansi() {
  thread_local detail::IconvConverter converter = open_converter(kAnsiIconvName, "UTF-8");
  return converter;
}

detail::IconvConverter& from_ansi() {
  thread_local detail::IconvConverter converter = open_converter("UTF-8", kAnsiIconvName);
  return converter;
}

bool is_ansi_lead_byte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

void append_ansi_code(std::string& out, std::uint16_t code) {
  if (code > 0xFF)
    out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

}  // namespace

Converted utf8_to_ansi(std::string_view utf8) {
  Converted result;
  if (is_ascii(utf8)) {
    result.text = std::string(utf8);
    return result;
  }
  // Invalid UTF-8 is made valid first, so iconv stops only on characters that the C
  // library's table lacks; Windows' own table (code_page_936.h) writes some of them.
  Converted clean = sanitize_utf8(utf8);
  result.replaced = clean.replaced;
  const char* in = clean.text.data();
  size_t left = clean.text.size();
  while (left > 0) {
    if (to_ansi().step(in, left, result.text) == 0)
      break;
    const size_t start = static_cast<size_t>(in - clean.text.data());
    size_t next = start;
    const char32_t character = decode_utf8(clean.text, next, nullptr);
    if (std::optional<detail::WindowsCode> windows = detail::windows_code_of(character)) {
      append_ansi_code(result.text, windows->code);
      result.replaced = result.replaced || windows->best_fit;
    } else {
      // Windows converts UTF-16: a character beyond the basic plane is two code units,
      // each written as the default character. U+FFFD stood for invalid input, which was
      // counted above already.
      result.text.append(character > 0xFFFF ? 2 : 1, kAnsiDefaultChar);
      result.replaced = true;
    }
    in += next - start;
    left -= next - start;
  }
  return result;
}

Converted ansi_to_utf8(std::string_view ansi) {
  return ansi_to_utf8(ansi, std::string_view(&kAnsiDefaultChar, 1));
}

Converted ansi_to_utf8(std::string_view ansi, std::string_view invalid) {
  Converted result;
  if (is_ascii(ansi)) {
    result.text = std::string(ansi);
    return result;
  }
  const char* in = ansi.data();
  size_t left = ansi.size();
  while (left > 0) {
    if (from_ansi().step(in, left, result.text) == 0)
      break;
    // As Windows reads: a lead byte takes the byte after it, whatever it is; a code that
    // no table knows, and a lead byte at the very end, is the default character ('?').
    const auto byte = static_cast<unsigned char>(*in);
    const size_t length = is_ansi_lead_byte(byte) && left >= 2 ? 2 : 1;
    const std::uint16_t code =
        length == 2 ? static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(in[1]))
                    : byte;
    if (std::optional<char16_t> character = detail::windows_only_character(code)) {
      append_utf8(result.text, *character);
    } else {
      result.text += invalid;
      result.replaced = true;
    }
    in += length;
    left -= length;
  }
  return result;
}

bool is_ansi_representable(std::string_view utf8) {
  return !utf8_to_ansi(utf8).replaced;
}

std::u16string utf8_to_utf16(std::string_view utf8, bool* replaced) {
  std::u16string out;
  out.reserve(utf8.size());
  bool any = false;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = decode_utf8(utf8, pos, &any);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  if (replaced)
    *replaced = any;
  return out;
}

std::string utf16_to_utf8(std::u16string_view utf16, bool* replaced) {
  std::string out;
  out.reserve(utf16.size());
  bool any = false;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
      any = true;
    }
    append_utf8(out, cp);
  }
  if (replaced)
    *replaced = any;
  return out;
}

std::u32string utf8_to_utf32(std::string_view utf8, bool* replaced) {
  std::u32string out;
  out.reserve(utf8.size());
  bool any = false;
  size_t pos = 0;
  while (pos < utf8.size())
    out += decode_utf8(utf8, pos, &any);
  if (replaced)
    *replaced = any;
  return out;
}

std::string utf32_to_utf8(std::u32string_view utf32, bool* replaced) {
  std::string out;
  out.reserve(utf32.size());
  bool any = false;
  for (char32_t cp : utf32) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      any = true;
    append_utf8(out, cp);
  }
  if (replaced)
    *replaced = any;
  return out;
}

std::string utf16_to_le_bytes(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (char16_t unit : utf16) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::u16string utf16_from_le_bytes(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return out;
}

bool is_ascii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view bytes) {
  bool replaced = false;
  size_t pos = 0;
  while (pos < bytes.size() && !replaced)
    decode_utf8(bytes, pos, &replaced);
  return !replaced;
}

Converted sanitize_utf8(std::string_view bytes) {
  Converted result;
  if (is_ascii(bytes)) {
    result.text = std::string(bytes);
    return result;
  }
  result.text.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size())
    append_utf8(result.text, decode_utf8(bytes, pos, &result.replaced));
  return result;
}

}  // namespace platform::text

#include "platform/text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "platform/text/utf8.h"

namespace platform::text {
namespace {

// glibc's CP936 is Windows' code page 936 (0x80 is the euro sign).
constexpr const char* kAnsiIconvName = "CP936";

// One iconv converter per direction and thread: iconv_t is not safe to share, and
// opening one per call would dominate the cost of short texts.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::logic_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as possible; returns the errno that stopped it (0 when all is done).
  // `in` and `out` advance past what was consumed and written.
  int step(const char*& in, size_t& in_left, std::string& out) {
    char buffer[4096];
    while (in_left > 0) {
      char* in_ptr = const_cast<char*>(in);
      char* out_ptr = buffer;
      size_t out_left = sizeof buffer;
      size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      out.append(buffer, static_cast<size_t>(out_ptr - buffer));
      in = in_ptr;
      if (rc != static_cast<size_t>(-1))
        continue;
      if (errno == E2BIG)
        continue;
      int error = errno;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return error;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

Converter& to_ansi() {
  thread_local Converter converter(kAnsiIconvName, "UTF-8");
  return converter;
}

Converter& from_ansi() {
  thread_local Converter converter("UTF-8", kAnsiIconvName);
  return converter;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

// Length of the lead byte's sequence in code page 936: 2 for 0x81-0xFE, else 1.
size_t ansi_sequence_length(unsigned char lead) {
  return (lead >= 0x81 && lead <= 0xFE) ? 2 : 1;
}

}  // namespace

Converted utf8_to_ansi(std::string_view utf8) {
  Converted result;
  if (is_ascii(utf8)) {
    result.text = std::string(utf8);
    return result;
  }
  // Invalid UTF-8 is made valid first, so iconv stops only on characters the code
  // page lacks; each becomes the default character.
  Converted clean = sanitize_utf8(utf8);
  result.replaced = clean.replaced;
  const char* in = clean.text.data();
  size_t left = clean.text.size();
  while (left > 0) {
    if (to_ansi().step(in, left, result.text) == 0)
      break;
    size_t skip = utf8_sequence_length(static_cast<unsigned char>(*in));
    if (skip == 0 || skip > left)
      skip = 1;
    // U+FFFD stood for invalid input: that was counted above already.
    result.replaced = true;
    result.text += kAnsiDefaultChar;
    in += skip;
    left -= skip;
  }
  return result;
}

Converted ansi_to_utf8(std::string_view ansi) {
  Converted result;
  if (is_ascii(ansi)) {
    result.text = std::string(ansi);
    return result;
  }
  const char* in = ansi.data();
  size_t left = ansi.size();
  while (left > 0) {
    int error = from_ansi().step(in, left, result.text);
    if (error == 0)
      break;
    result.replaced = true;
    result.text += kReplacementCharacter;
    if (error == EINVAL)
      break;  // a lead byte at the very end
    // A lead byte whose trail byte does not fit: only the lead is dropped, the next
    // byte may begin a character of its own.
    size_t skip = ansi_sequence_length(static_cast<unsigned char>(*in));
    if (skip == 2 && left >= 2 && static_cast<unsigned char>(in[1]) < 0x40)
      skip = 1;
    if (skip > left)
      skip = left;
    in += skip;
    left -= skip;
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

#include "platform/cad/dxf/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/text/encoding.h"

namespace platform::cad::dxf {

namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the UTF-8 sequence that starts with `lead` (valid UTF-8 assumed; 1 otherwise).
size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0)
    return 4;
  if (lead >= 0xE0)
    return 3;
  if (lead >= 0xC0)
    return 2;
  return 1;
}

char32_t code_point(std::string_view seq) {
  auto lead = static_cast<unsigned char>(seq[0]);
  if (seq.size() == 1)
    return lead;
  char32_t cp = lead & (0x7F >> seq.size());
  for (size_t i = 1; i < seq.size(); ++i)
    cp = (cp << 6) | (seq[i] & 0x3F);
  return cp;
}

// The value of a "\U+XXXX" escape at `pos`, or nullopt.
std::optional<char32_t> escape_at(std::string_view text, size_t pos) {
  if (pos + 7 > text.size() || text[pos] != '\\' ||
      (text[pos + 1] != 'U' && text[pos + 1] != 'u') || text[pos + 2] != '+') {
    return std::nullopt;
  }
  unsigned value = 0;
  const char* first = text.data() + pos + 3;
  auto [end, ec] = std::from_chars(first, first + 4, value, 16);
  if (ec != std::errc() || end != first + 4)
    return std::nullopt;
  return static_cast<char32_t>(value);
}

// The code pages a drawing names in $DWGCODEPAGE ("ANSI_1252", "DOS850"). Others are left to
// the host's ANSI code page: iconv gives some of their numbers to unrelated (EBCDIC) tables.
bool is_windows_code_page(unsigned code_page) {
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
    case kUtf8CodePage:
      return true;
    default:
      return false;
  }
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
  if (ec != std::errc() || end != digits.data() + digits.size())
    return 0;
  return value;
}

struct TextDecoder::Iconv {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Iconv() {
    if (cd != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd);
  }
};

TextDecoder::TextDecoder(unsigned code_page) : code_page_(code_page) {
  if (code_page_ == 0)
    code_page_ = text::kAnsiCodePage;  // unknown: take the host's ANSI
  if (!is_windows_code_page(code_page_))
    code_page_ = text::kAnsiCodePage;
  if (code_page_ != text::kAnsiCodePage && code_page_ != kUtf8CodePage) {
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", code_page_);
    iconv_ = std::make_unique<Iconv>();
    iconv_->cd = iconv_open("UTF-8", name);
    if (iconv_->cd == reinterpret_cast<iconv_t>(-1)) {
      iconv_.reset();
      code_page_ = text::kAnsiCodePage;
    }
  }
}

TextDecoder::~TextDecoder() = default;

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
  std::string utf8;
  bool replaced = false;
  if (is_ascii(raw)) {
    utf8.assign(raw);
  } else if (code_page_ == kUtf8CodePage) {
    text::Converted converted = text::sanitize_utf8(raw);
    utf8 = std::move(converted.text);
    replaced = converted.replaced;
  } else if (code_page_ == text::kAnsiCodePage) {
    text::Converted converted = text::ansi_to_utf8(raw);
    utf8 = std::move(converted.text);
    replaced = converted.replaced;
  } else {
    char* in = const_cast<char*>(raw.data());
    size_t in_left = raw.size();
    while (in_left > 0) {
      char buffer[1024];
      char* out = buffer;
      size_t out_left = sizeof buffer;
      size_t rc = iconv(iconv_->cd, &in, &in_left, &out, &out_left);
      utf8.append(buffer, static_cast<size_t>(out - buffer));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
        utf8 += text::kReplacementCharacter;
        replaced = true;
        ++in;
        --in_left;
      }
    }
  }
  if (replaced)
    ++texts_with_invalid_bytes_;
  return decode_mbcs_escapes(decode_unicode_escapes(utf8));
}

std::string decode_mbcs_escapes(std::string_view text) {
  // "\M+nXXXX": the double-byte character XXXX of the code page numbered n.
  static constexpr const char* kCodePages[] = {"CP932", "CP950", "CP949", "JOHAB", "CP936"};
  constexpr size_t kEscapeLength = 8;
  if (text.find('\\') == std::string_view::npos)
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    unsigned bytes = 0;
    bool escape = pos + kEscapeLength <= text.size() && text[pos] == '\\' &&
                  (text[pos + 1] == 'M' || text[pos + 1] == 'm') && text[pos + 2] == '+' &&
                  text[pos + 3] >= '1' && text[pos + 3] <= '5';
    if (escape) {
      const char* first = text.data() + pos + 4;
      auto [end, ec] = std::from_chars(first, first + 4, bytes, 16);
      escape = ec == std::errc() && end == first + 4;
    }
    if (!escape) {
      out += text[pos++];
      continue;
    }
    char pair[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
    std::string decoded;
    iconv_t cd = iconv_open("UTF-8", kCodePages[text[pos + 3] - '1']);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char buffer[16];
      char* in = pair;
      size_t in_left = sizeof pair;
      char* result = buffer;
      size_t out_left = sizeof buffer;
      if (iconv(cd, &in, &in_left, &result, &out_left) != static_cast<size_t>(-1) && in_left == 0)
        decoded.assign(buffer, static_cast<size_t>(result - buffer));
      iconv_close(cd);
    }
    out += decoded.empty() ? std::string(text::kReplacementCharacter) : decoded;
    pos += kEscapeLength;
  }
  return out;
}

std::string decode_unicode_escapes(std::string_view text) {
  if (text.find('\\') == std::string_view::npos)
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    std::optional<char32_t> cp = escape_at(text, pos);
    if (!cp) {
      out += text[pos++];
      continue;
    }
    pos += 7;
    if (*cp >= 0xD800 && *cp <= 0xDBFF) {
      std::optional<char32_t> low = escape_at(text, pos);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        pos += 7;
        append_utf8(out, 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00));
        continue;
      }
      cp = 0xFFFD;
    } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    append_utf8(out, *cp);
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
    return encode_for_file(escaped);
  }
  if (is_ascii(utf8))
    return std::string(utf8);
  text::Converted whole = text::utf8_to_ansi(utf8);
  if (!whole.replaced)
    return std::move(whole.text);
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    size_t length =
        std::min(sequence_length(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
    std::string_view seq = utf8.substr(pos, length);
    pos += length;
    if (length == 1) {
      out += seq;
      continue;
    }
    text::Converted one = text::utf8_to_ansi(seq);
    if (!one.replaced) {
      out += one.text;
      continue;
    }
    char32_t cp = code_point(seq);
    char escape[16];
    if (cp >= 0x10000) {
      char32_t v = cp - 0x10000;
      std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(0xD800 + (v >> 10)));
      out += escape;
      cp = 0xDC00 + (v & 0x3FF);
    }
    std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(cp));
    out += escape;
  }
  return out;
}

}  // namespace platform::cad::dxf

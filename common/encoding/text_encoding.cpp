#include "common/encoding/text_encoding.h"

#include "platform/text/encoding.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupsPerLine = 19;  // 76 characters

int AlphabetIndex(unsigned char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

}  // namespace

size_t Base64EncodedLength(size_t count) {
  size_t groups = (count + 2) / 3;
  size_t breaks = groups == 0 ? 0 : (groups - 1) / kGroupsPerLine;
  return groups * 4 + breaks * 2;
}

bool Base64Encode(const unsigned char* input, size_t count, char* output, size_t outputCapacity,
                  size_t* outputLength) {
  if (!output || !outputLength || (count > 0 && !input))
    return false;
  if (outputCapacity < Base64EncodedLength(count))
    return false;
  size_t out = 0;
  size_t full_groups = count / 3;
  for (size_t group = 0; group < full_groups; ++group) {
    if (group > 0 && group % kGroupsPerLine == 0) {
      output[out++] = '\r';
      output[out++] = '\n';
    }
    const unsigned char* p = input + group * 3;
    output[out++] = kAlphabet[p[0] >> 2];
    output[out++] = kAlphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)];
    output[out++] = kAlphabet[((p[1] & 0x0F) << 2) | (p[2] >> 6)];
    output[out++] = kAlphabet[p[2] & 0x3F];
  }
  size_t rest = count % 3;
  if (rest) {
    if (full_groups > 0 && full_groups % kGroupsPerLine == 0) {
      output[out++] = '\r';
      output[out++] = '\n';
    }
    const unsigned char* p = input + full_groups * 3;
    unsigned char second = rest == 2 ? p[1] : 0;
    output[out++] = kAlphabet[p[0] >> 2];
    output[out++] = kAlphabet[((p[0] & 0x03) << 4) | (second >> 4)];
    output[out++] = rest == 2 ? kAlphabet[(second & 0x0F) << 2] : '=';
    output[out++] = '=';
  }
  *outputLength = out;
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out(Base64EncodedLength(bytes.size()), '\0');
  size_t length = 0;
  Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(),
               out.size(), &length);
  out.resize(length);
  return out;
}

size_t Base64DecodedCapacity(size_t count) {
  return count / 4 * 3 + 2;
}

bool Base64Decode(const char* input, size_t count, unsigned char* output, size_t outputCapacity,
                  size_t* byteCount) {
  if (!input || !output || !byteCount)
    return false;
  if (outputCapacity < Base64DecodedCapacity(count))
    return false;
  size_t out = 0;
  unsigned int bits = 0;
  int held = 0;  // alphabet characters in the current group
  for (size_t i = 0; i < count; ++i) {
    int value = AlphabetIndex(static_cast<unsigned char>(input[i]));
    if (value < 0)
      continue;
    bits = (bits << 6) | static_cast<unsigned int>(value);
    if (++held == 4) {
      output[out++] = static_cast<unsigned char>(bits >> 16);
      output[out++] = static_cast<unsigned char>(bits >> 8);
      output[out++] = static_cast<unsigned char>(bits);
      bits = 0;
      held = 0;
    }
  }
  if (held == 3) {
    output[out++] = static_cast<unsigned char>(bits >> 10);
    output[out++] = static_cast<unsigned char>(bits >> 2);
  } else if (held == 2) {
    output[out++] = static_cast<unsigned char>(bits >> 4);
  }
  *byteCount = out;
  return true;
}

std::string Base64Decode(std::string_view text) {
  std::string out(Base64DecodedCapacity(text.size()), '\0');
  size_t length = 0;
  Base64Decode(text.data(), text.size(), reinterpret_cast<unsigned char*>(out.data()), out.size(),
               &length);
  out.resize(length);
  return out;
}

void Utf8ToWideString(const char* utf8, std::string& out) {
  out = Utf8ToWideString(utf8);
}

std::string Utf8ToWideString(const char* utf8) {
  if (!utf8)
    return std::string();
  return platform::text::sanitize_utf8(utf8).text;
}

std::string AnsiToUtf8(const char* ansi, size_t length) {
  if (!ansi)
    return std::string();
  return platform::text::ansi_to_utf8(std::string_view(ansi, length)).text;
}

std::string UrlEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else if (c == ' ' || (c >= '\t' && c <= '\r')) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

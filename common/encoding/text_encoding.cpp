/*
 * Adapts platform::text to callers that work with raw buffers or strings. The buffer forms check
 * pointers and capacity, run the string form and copy its result out, so a caller first sizes its
 * buffer with the matching length function. On false, neither the buffer nor the length is
 * written.
 */
#include "common/encoding/text_encoding.h"

#include <cstring>

#include "platform/text/base64.h"
#include "platform/text/encoding.h"
#include "platform/text/percent.h"

namespace {

namespace text = platform::text;

// Letters and digits stay; every blank byte (space, tab, LF, VT, FF, CR) is "+".
constexpr text::PercentEncoding kQueryValue(text::kAsciiAlphanumerics,
                                            text::ByteSet::of(" \t\n\v\f\r"));

}  // namespace

size_t Base64EncodedLength(size_t count) {
  return text::base64_encoded_length(count, text::kBase64MimeLineChars);
}

bool Base64Encode(const unsigned char* input, size_t count, char* output, size_t outputCapacity,
                  size_t* outputLength) {
  // A null input is accepted for a count of 0, unlike in Base64Decode, which refuses it at any
  // count.
  if (!output || !outputLength || (count > 0 && !input))
    return false;
  if (outputCapacity < Base64EncodedLength(count))
    return false;
  std::string encoded = Base64Encode(std::string_view(reinterpret_cast<const char*>(input), count));
  // The capacity test covers this copy only while Base64EncodedLength and Base64Encode use the
  // same line length; change both together.
  std::memcpy(output, encoded.data(), encoded.size());
  *outputLength = encoded.size();
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  return text::base64_encode(bytes, text::kBase64MimeLineChars);
}

size_t Base64DecodedCapacity(size_t count) {
  // An upper bound: three bytes per full group, plus two for a final group of three characters. 7
  // characters need 1 * 3 + 2 = 5; 8 give at most 6 though 8 are asked for, so the real size is
  // the one in byteCount.
  return count / 4 * 3 + 2;
}

bool Base64Decode(const char* input, size_t count, unsigned char* output, size_t outputCapacity,
                  size_t* byteCount) {
  if (!input || !output || !byteCount)
    return false;
  if (outputCapacity < Base64DecodedCapacity(count))
    return false;
  std::string decoded = Base64Decode(std::string_view(input, count));
  std::memcpy(output, decoded.data(), decoded.size());
  *byteCount = decoded.size();
  return true;
}

std::string Base64Decode(std::string_view text) {
  return text::base64_decode(text);
}

void Utf8ToWideString(const char* utf8, std::string& out) {
  out = Utf8ToWideString(utf8);
}

std::string Utf8ToWideString(const char* utf8) {
  // Null gives an empty text; otherwise the input must be zero-terminated, as no length is passed.
  if (!utf8)
    return std::string();
  return text::sanitize_utf8(utf8).text;
}

std::string AnsiToUtf8(const char* ansi, size_t length) {
  if (!ansi)
    return std::string();
  return text::ansi_to_utf8(std::string_view(ansi, length)).text;
}

std::string UrlEncode(std::string_view utf8) {
  return text::percent_encode(utf8, kQueryValue);
}

bool DecodeBase64Text(std::string& text) {
  // Only the input is tested: "=" decodes to nothing, yet the result is true and the text becomes
  // empty.
  if (text.empty())
    return false;
  text = platform::text::ansi_to_utf8(Base64Decode(text)).text;
  return true;
}

std::string DecodeBase64Text(const platform::text::Base64Text& text) {
  return platform::text::ansi_to_utf8(Base64Decode(text.encoded())).text;
}

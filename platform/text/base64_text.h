// Base64Text: a text still in base64, as it came from outside (a page's server
// descriptor, a record of a download list). A type of its own, apart from plain text, so
// that an encoded value is never taken for the text it stands for and a plain text is
// never sent where its encoded form belongs: only decoding turns one into the other.
// Thread: any (a value).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/text/base64.h"

namespace platform::text {

class Base64Text {
 public:
  Base64Text() = default;
  // Takes the text as it came; it is not checked (decoding skips what is not base64).
  explicit Base64Text(std::string encoded) : encoded_(std::move(encoded)) {}
  // The encoding of the bytes.
  static Base64Text encode(std::string_view bytes) { return Base64Text(base64_encode(bytes)); }

  const std::string& encoded() const { return encoded_; }
  bool empty() const { return encoded_.empty(); }
  // The bytes it stands for.
  std::string decode_bytes() const { return base64_decode(encoded_); }

  bool operator==(const Base64Text&) const = default;

 private:
  std::string encoded_;
};

}  // namespace platform::text

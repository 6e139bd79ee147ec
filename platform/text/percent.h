// Percent-encoding: each byte outside a set of kept bytes becomes "%" and two hexadecimal
// digits. Every user keeps its own set (query values, request lines, object keys, names in
// files), so the set is a parameter, built from the pieces below. Thread: any.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// A set of byte values.
class ByteSet {
 public:
  constexpr ByteSet() = default;
  // The bytes of `chars`.
  static constexpr ByteSet of(std::string_view chars) {
    ByteSet set;
    for (char c : chars)
      set.bits_[static_cast<unsigned char>(c)] = true;
    return set;
  }
  // The bytes `first` to `last`, both included.
  static constexpr ByteSet range(unsigned char first, unsigned char last) {
    ByteSet set;
    for (unsigned b = first; b <= last; ++b)
      set.bits_[b] = true;
    return set;
  }
  constexpr bool contains(unsigned char byte) const { return bits_[byte]; }
  constexpr ByteSet operator|(const ByteSet& other) const {
    ByteSet set;
    for (size_t b = 0; b < bits_.size(); ++b)
      set.bits_[b] = bits_[b] || other.bits_[b];
    return set;
  }
  constexpr ByteSet operator~() const {
    ByteSet set;
    for (size_t b = 0; b < bits_.size(); ++b)
      set.bits_[b] = !bits_[b];
    return set;
  }

 private:
  std::array<bool, 256> bits_{};
};

// ASCII letters and digits.
inline constexpr ByteSet kAsciiAlphanumerics =
    ByteSet::range('A', 'Z') | ByteSet::range('a', 'z') | ByteSet::range('0', '9');
// RFC 3986's unreserved characters: letters, digits and "-._~".
inline constexpr ByteSet kUrlUnreserved = kAsciiAlphanumerics | ByteSet::of("-._~");

enum class HexCase { kUpper, kLower };  // "%2F" or "%2f"

struct PercentEncoding {
  constexpr explicit PercentEncoding(ByteSet kept_bytes, ByteSet plus_bytes = ByteSet(),
                                     HexCase hex = HexCase::kUpper)
      : kept(kept_bytes), as_plus(plus_bytes), hex_case(hex) {}

  ByteSet kept;     // bytes written as they are
  ByteSet as_plus;  // bytes written as "+" (the blanks of form encoding)
  HexCase hex_case;
};

std::string percent_encode(std::string_view bytes, const PercentEncoding& encoding);

// The bytes of a percent-encoded text; nullopt when a "%" is not followed by two
// hexadecimal digits (of either case). "+" stays "+".
std::optional<std::string> percent_decode(std::string_view text);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hex_value(char c);

}  // namespace platform::text

// The EAN-13 symbology of the barcode stamps: check digit and the 95 modules of the
// symbol (guards, six digits in sets A/B by the first digit's parity, six in set C).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ean13 {

inline constexpr int kModuleCount = 95;

struct Symbol {
  std::array<int, 13> digits{};            // the 12 given digits and the check digit
  std::array<bool, kModuleCount> dark{};   // module n dark
  std::array<bool, kModuleCount> guard{};  // module n belongs to a guard pattern
};

// The standard's check digit of twelve digits (weights 1 and 3).
int CheckDigit(const std::array<int, 13>& digits);

// The symbol of the first 12 characters of `text`; none when they are not 12 decimal digits.
std::optional<Symbol> Encode(std::string_view text);

// The 7-module pattern of digit `d` in set 'A', 'B' or 'C', as "0"/"1" characters.
const char* Pattern(int digit, char set);

// Sets A/B of digits 2 to 7 for first digit `d` ("AAAAAA" for 0).
const char* Parity(int first_digit);

}  // namespace ean13

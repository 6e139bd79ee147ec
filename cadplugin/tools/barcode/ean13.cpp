/*
 * Encodes twelve digits as the 95 modules of an EAN-13 symbol. Encode checks the text, adds the
 * check digit and lays the patterns from left to right through SetPattern, which marks each module
 * as dark or light and as guard or data.
 */
#include "cadplugin/tools/barcode/ean13.h"

namespace ean13 {
namespace {

constexpr const char* kSetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* kSetB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                   "0111001", "0000101", "0010001", "0001001", "0010111"};
// Set C is set A with dark and light swapped, and set B is set C read backwards; an edit to one
// table must keep this relation.
constexpr const char* kSetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                   "1001110", "1010000", "1000100", "1001000", "1110100"};
// The first digit has no modules of its own. It shows only in the choice of sets for the next six,
// such as ABAABB for 4.
constexpr const char* kParity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                     "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

void SetPattern(Symbol& symbol, int first_module, const char* pattern, bool guard) {
  for (int k = 0; pattern[k]; ++k) {
    symbol.dark[static_cast<size_t>(first_module + k)] = pattern[k] == '1';
    symbol.guard[static_cast<size_t>(first_module + k)] = guard;
  }
}

}  // namespace

// The digit must be 0 to 9, as it is used as an index unchecked.
const char* Pattern(int digit, char set) {
  return set == 'A' ? kSetA[digit] : set == 'B' ? kSetB[digit] : kSetC[digit];
}

const char* Parity(int first_digit) {
  return kParity[first_digit];
}

int CheckDigit(const std::array<int, 13>& digits) {
  int odd = 0, even = 0;
  for (int i = 0; i < 12; ++i)
    (i % 2 == 0 ? odd : even) += digits[static_cast<size_t>(i)];
  // For 690123456789 the sums are 26 and 34, so 26 + 3 * 34 = 128 gives 2. The outer remainder
  // turns 10 into 0 when the sum is a multiple of ten.
  return (10 - (odd + 3 * even) % 10) % 10;
}

std::optional<Symbol> Encode(std::string_view text) {
  if (text.size() < 12)
    return std::nullopt;
  Symbol symbol;
  for (size_t i = 0; i < 12; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    symbol.digits[i] = text[i] - '0';
  }
  symbol.digits[12] = CheckDigit(symbol.digits);

  // The parts adjoin: guard 0 to 2, digits 3 to 44, centre 45 to 49, digits 50 to 91, guard 92 to
  // 94.
  SetPattern(symbol, 0, "101", true);
  const char* parity = kParity[symbol.digits[0]];
  for (int j = 0; j < 6; ++j)
    SetPattern(symbol, 3 + 7 * j, Pattern(symbol.digits[static_cast<size_t>(1 + j)], parity[j]),
               false);
  SetPattern(symbol, 45, "01010", true);
  for (int j = 0; j < 6; ++j)
    SetPattern(symbol, 50 + 7 * j, Pattern(symbol.digits[static_cast<size_t>(7 + j)], 'C'), false);
  SetPattern(symbol, 92, "101", true);
  return symbol;
}

}  // namespace ean13

#include "cadplugin/tools/barcode/reed_solomon.h"

#include <array>

namespace qr {
namespace {

// Exponent and logarithm tables of GF(256) with the primitive polynomial 0x11D.
struct GaloisField {
  std::array<uint8_t, 512> exp{};
  std::array<int, 256> log{};
  GaloisField() {
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[static_cast<size_t>(i)] = static_cast<uint8_t>(x);
      log[x] = i;
      x <<= 1;
      if (x & 0x100)
        x ^= 0x11D;
    }
    for (size_t i = 255; i < exp.size(); ++i)
      exp[i] = exp[i - 255];
  }
  uint8_t Multiply(uint8_t a, uint8_t b) const {
    return (a == 0 || b == 0) ? 0 : exp[static_cast<size_t>(log[a] + log[b])];
  }
};

const GaloisField& Field() {
  static const GaloisField field;
  return field;
}

// Coefficients of the generator polynomial (x - a^0)(x - a^1)...(x - a^(n-1)), highest
// power first, the leading 1 left out.
std::vector<uint8_t> Generator(int degree) {
  const GaloisField& gf = Field();
  std::vector<uint8_t> result(static_cast<size_t>(degree), 0);
  result.back() = 1;
  uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (size_t j = 0; j < result.size(); ++j) {
      result[j] = gf.Multiply(result[j], root);
      if (j + 1 < result.size())
        result[j] ^= result[j + 1];
    }
    root = gf.Multiply(root, 0x02);
  }
  return result;
}

}  // namespace

std::vector<uint8_t> ReedSolomonRemainder(const std::vector<uint8_t>& data, int ecc_count) {
  const GaloisField& gf = Field();
  std::vector<uint8_t> generator = Generator(ecc_count);
  const size_t n = generator.size();
  std::vector<uint8_t> remainder(n, 0);
  for (uint8_t b : data) {
    uint8_t factor = b ^ remainder[0];
    for (size_t i = 0; i + 1 < n; ++i)
      remainder[i] = remainder[i + 1] ^ gf.Multiply(generator[i], factor);
    remainder[n - 1] = gf.Multiply(generator[n - 1], factor);
  }
  return remainder;
}

}  // namespace qr

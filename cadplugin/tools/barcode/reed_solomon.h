// Reed-Solomon error-correction codewords over GF(256) with the primitive polynomial
// 0x11D, as QR Code symbols use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qr {

// The `ecc_count` error-correction codewords of one block of data codewords.
std::vector<uint8_t> ReedSolomonRemainder(const std::vector<uint8_t>& data, int ecc_count);

}  // namespace qr

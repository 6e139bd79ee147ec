// Capacity tables of the QR Code symbol (model 2): codewords, error-correction blocks
// and alignment pattern positions per version and level.
#pragma once

#include <cstddef>
#include <vector>

namespace qr {

inline constexpr int kMinVersion = 1;
inline constexpr int kMaxVersion = 40;
inline constexpr int kMaxSymbolSize = 177;      // modules per side of version 40
inline constexpr int kMaxDataCodewords = 2956;  // version 40, level L
inline constexpr int kMaxCodewords = 3706;      // version 40, all codewords

// Levels in the order of the encoder's argument: 0 L, 1 M, 2 Q, 3 H.
enum Level { kLevelL = 0, kLevelM = 1, kLevelQ = 2, kLevelH = 3 };

inline int SymbolSize(int version) {
  return 4 * version + 17;
}

// All codewords (data and error correction) of a version.
int TotalCodewords(int version);

// Error-correction codewords of each block, and the number of blocks.
int EccCodewordsPerBlock(int version, int level);
int BlockCount(int version, int level);

// Data codewords of a version at a level.
int DataCodewords(int version, int level);

// Centre coordinates of the alignment patterns along one axis (empty for version 1).
std::vector<int> AlignmentPositions(int version);

}  // namespace qr

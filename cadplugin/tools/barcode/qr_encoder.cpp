/*
 * Encodes bytes as a QR symbol and leaves the result in the encoder's members. EncodeData finds a
 * version whose capacity holds the segments, CompleteData fills the bit stream up to that
 * capacity, and Interleave adds error correction and mixes the blocks. The matrix then takes the
 * codewords, is masked, and is copied to m_byModuleData.
 */
#include "cadplugin/tools/barcode/qr_encoder.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "cadplugin/tools/barcode/qr_mask_choice.h"
#include "cadplugin/tools/barcode/qr_matrix.h"
#include "cadplugin/tools/barcode/qr_segments.h"
#include "cadplugin/tools/barcode/reed_solomon.h"

namespace {

constexpr int kFirstVersionOfGroup[] = {1, 10, 27};
constexpr int kLastVersionOfGroup[] = {9, 26, 40};

// The data codewords: segments, terminator, zero bits to the byte boundary and the
// pad bytes 236 and 17 up to the capacity of the version.
std::vector<uint8_t> CompleteData(const qr::BitStream& stream, int version, int level) {
  // The stream must already fit the version. For example, 74 bits in a capacity of 128 get 4
  // terminator bits and 2 zero bits, which makes 10 bytes, and then 6 pad bytes.
  const int capacity_bits = qr::DataCodewords(version, level) * 8;
  qr::BitStream out = stream;
  int terminator = std::min(4, capacity_bits - out.bit_count());
  if (terminator > 0)
    (void)out.Append(0, terminator);  // fits: it takes at most what is left
  if (out.bit_count() % 8)
    (void)out.Append(0, 8 - out.bit_count() % 8);  // fits: the capacity is whole bytes
  std::vector<uint8_t> data = out.bytes();
  for (uint8_t pad = 0xEC; static_cast<int>(data.size()) * 8 < capacity_bits; pad ^= 0xEC ^ 0x11)
    data.push_back(pad);
  return data;
}

// Splits the data into the version's blocks, adds each block's error correction and
// interleaves data and error-correction codewords.
std::vector<uint8_t> Interleave(const std::vector<uint8_t>& data, int version, int level) {
  const int blocks = qr::BlockCount(version, level);
  const int ecc = qr::EccCodewordsPerBlock(version, level);
  const int total = qr::TotalCodewords(version);
  // The blocks differ by at most one data codeword, the shorter ones first. With 134 codewords in
  // 4 blocks of 18 error-correction codewords, two blocks hold 33 - 18 = 15 data codewords and two
  // hold 16.
  const int short_blocks = blocks - total % blocks;
  const int short_data = total / blocks - ecc;

  std::vector<std::vector<uint8_t>> data_blocks, ecc_blocks;
  size_t pos = 0;
  for (int i = 0; i < blocks; ++i) {
    size_t length = static_cast<size_t>(short_data + (i < short_blocks ? 0 : 1));
    data_blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(pos),
                             data.begin() + static_cast<std::ptrdiff_t>(pos + length));
    ecc_blocks.push_back(qr::ReedSolomonRemainder(data_blocks.back(), ecc));
    pos += length;
  }
  std::vector<uint8_t> result;
  result.reserve(static_cast<size_t>(total));
  // Runs one step past the short length to pick up the extra codeword of the longer blocks; the
  // size test skips the short ones.
  for (size_t i = 0; i <= static_cast<size_t>(short_data); ++i) {
    for (const auto& block : data_blocks) {
      if (i < block.size())
        result.push_back(block[i]);
    }
  }
  for (int i = 0; i < ecc; ++i) {
    for (const auto& block : ecc_blocks)
      result.push_back(block[static_cast<size_t>(i)]);
  }
  return result;
}

}  // namespace

// Returns 1 on success and 0 otherwise. Version 0 leaves the choice open, mask -1 has one chosen,
// and a length that is not positive means that the source ends at its null byte.
int QrEncoder::EncodeData(int nLevel, int nVersion, bool bAutoExtend, int nMaskingNo,
                          const char* lpsSource, int ncSource) {
  if (!lpsSource || nLevel < 0 || nLevel > 3 || nVersion < 0 || nVersion > qr::kMaxVersion ||
      nMaskingNo < -1 || nMaskingNo > 7) {
    return 0;
  }
  std::string_view source(lpsSource,
                          ncSource > 0 ? static_cast<size_t>(ncSource) : std::strlen(lpsSource));
  if (source.empty())
    return 0;
  m_nLevel = nLevel;
  m_nMaskingNo = nMaskingNo;

  // The smallest version that holds the data, group by group from the requested one's.
  int found = 0;
  qr::BitStream stream;
  for (int group = nVersion > 0 ? qr::VersionGroup(nVersion) : 0; group < 3 && !found; ++group) {
    // The width of the character counts depends on the version group, so the segments are written
    // anew for each group.
    qr::BitStream attempt;
    if (!qr::WriteSegments(source, qr::SegmentSource(source, group), group, attempt))
      continue;
    int bytes = (attempt.bit_count() + 7) / 8;
    for (int v = kFirstVersionOfGroup[group]; v <= kLastVersionOfGroup[group]; ++v) {
      if (qr::DataCodewords(v, nLevel) >= bytes) {
        found = v;
        stream = attempt;
        break;
      }
    }
  }
  if (!found)
    return 0;
  // The search starts at the first version of the group, so it can find a smaller one than
  // requested: asking for 5 may find 1, and 5 is then used.
  if (nVersion > found) {
    found = nVersion;  // same group: the search began at the requested version's group
  } else if (nVersion != 0 && nVersion < found && !bAutoExtend) {
    return 0;
  }
  m_nVersion = found;
  m_nSymbleSize = qr::SymbolSize(found);

  std::vector<uint8_t> codewords = Interleave(CompleteData(stream, found, nLevel), found, nLevel);
  auto matrix = std::make_unique<qr::Matrix>(found);
  matrix->PlaceCodewords(codewords);

  int mask = nMaskingNo < 0 ? qr::ChooseMask(*matrix, nLevel) : nMaskingNo;
  matrix->ApplyMask(mask, nLevel);
  // Replaces a requested -1 by the mask really applied.
  m_nMaskingNo = mask;

  // Clears the whole array, so that a larger symbol from an earlier call leaves no modules behind.
  std::memset(m_byModuleData, 0, sizeof m_byModuleData);
  for (int x = 0; x < m_nSymbleSize; ++x) {
    for (int y = 0; y < m_nSymbleSize; ++y)
      m_byModuleData[x][y] = matrix->dark(x, y) ? 1 : 0;
  }
  return 1;
}

// Mode segmentation and the data bit stream of a QR Code symbol.
//
// The source is code page 936 text. Its double-byte characters stay whole in byte
// mode: the symbology's kanji mode is for Shift JIS, and readers that decode text
// would turn GBK pairs put into it into other characters.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qr {

enum Mode { kModeNumeric = 0, kModeAlphanumeric = 1, kModeByte = 2 };

inline constexpr int kMaxDataBits = 23648;  // 2,956 codewords of version 40 at level L

struct Segment {
  Mode mode;
  int length;  // bytes of the source
};

// Version groups share the lengths of the character-count indicators: 0 for versions
// 1-9, 1 for 10-26, 2 for 27-40.
int VersionGroup(int version);
int CountIndicatorBits(Mode mode, int group);

// Bits of a segment: mode indicator, character count and data.
int SegmentBits(Mode mode, int length, int group);

// Runs of one mode, byte by byte (a double-byte character counts as two bytes of byte mode).
std::vector<Segment> ClassifySource(std::string_view source);

// The runs, with numeric and alphanumeric neighbours and short runs between byte
// segments joined where that saves bits.
std::vector<Segment> SegmentSource(std::string_view source, int group);

// Appends bits to a codeword buffer, most significant bit first.
class BitStream {
 public:
  // False, writing nothing, when the field would pass kMaxDataBits.
  bool Append(uint32_t value, int bits);
  int bit_count() const { return bit_count_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int bit_count_ = 0;
};

// Writes the segments of `source`; false when the stream would pass kMaxDataBits.
bool WriteSegments(std::string_view source, const std::vector<Segment>& segments, int group,
                   BitStream& out);

}  // namespace qr

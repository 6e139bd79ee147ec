/*
 * Splits a source into numeric, alphanumeric and byte segments and writes them as the bit stream
 * of a symbol. ClassifySource makes runs of one mode, then two passes merge neighbours wherever
 * SegmentBits says that a joined segment is shorter. The header length depends on the version
 * group, so a segmentation belongs to one group, and WriteSegments has to be given the same group
 * and source.
 */
#include "cadplugin/tools/barcode/qr_segments.h"

#include <algorithm>
#include <cstring>

namespace qr {
namespace {

constexpr char kAlphanumericSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

int AlphanumericValue(unsigned char c) {
  // strchr also finds the terminating zero, which would give a zero byte the value 45.
  if (c == 0)
    return -1;
  const char* found = std::strchr(kAlphanumericSet, c);
  return found ? static_cast<int>(found - kAlphanumericSet) : -1;
}

bool IsDoubleByteLead(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

int Bits(const Segment& s, int group) {
  return SegmentBits(s.mode, s.length, group);
}

// The two have to be neighbours, or the lengths would no longer line up with the source. The
// segment at `into` keeps its mode, and those after `from` move down by one index.
void Absorb(std::vector<Segment>& segments, size_t into, size_t from) {
  segments[into].length += segments[from].length;
  segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(from));
}

bool IsNumericAlphanumericPair(Mode a, Mode b) {
  return (a == kModeNumeric && b == kModeAlphanumeric) ||
         (a == kModeAlphanumeric && b == kModeNumeric);
}

// A numeric run next to an alphanumeric one: join the two into one alphanumeric
// segment when that is shorter, unless giving one of them to a byte neighbour is
// cheaper still.
void JoinNumericAndAlphanumeric(std::vector<Segment>& s, int group) {
  size_t j = 0;
  while (j + 1 < s.size()) {
    if (!IsNumericAlphanumericPair(s[j].mode, s[j + 1].mode)) {
      ++j;
      continue;
    }
    int joined = SegmentBits(kModeAlphanumeric, s[j].length + s[j + 1].length, group);
    // In group 0, 2 letters and 2 digits cost 35 bits joined against 24 + 21, so they may join; 2
    // letters and 20 digits cost 134 against 24 + 81 and stay apart.
    if (joined >= Bits(s[j], group) + Bits(s[j + 1], group)) {
      ++j;
      continue;
    }
    // Example aB12345 in group 0: joining B with the digits gives 46 bits, plus 20 for the byte
    // segment a. Moving B into the bytes gives 28 + 31 = 59, less than 66, so B goes to the byte
    // segment.
    bool front = j >= 1 && s[j - 1].mode == kModeByte;
    int front_bits = 0;
    if (front) {
      front_bits =
          SegmentBits(kModeByte, s[j - 1].length + s[j].length, group) + Bits(s[j + 1], group);
      front = front_bits <= joined + Bits(s[j - 1], group);
    }
    bool back = j + 2 < s.size() && s[j + 2].mode == kModeByte;
    int back_bits = 0;
    if (back) {
      back_bits =
          Bits(s[j], group) + SegmentBits(kModeByte, s[j + 1].length + s[j + 2].length, group);
      back = back_bits <= joined + Bits(s[j + 2], group);
    }
    if (!front && !back) {
      // Alphanumeric segments on either side are taken in as well, so that the joined one does not
      // stand beside another of its own mode.
      if (j + 2 < s.size() && s[j + 2].mode == kModeAlphanumeric)
        Absorb(s, j + 1, j + 2);
      s[j].mode = kModeAlphanumeric;
      Absorb(s, j, j + 1);
      if (j >= 1 && s[j - 1].mode == kModeAlphanumeric)
        Absorb(s, j - 1, j);
    } else if (front && (!back || front_bits < back_bits)) {
      Absorb(s, j - 1, j);
    } else {
      s[j + 1].mode = kModeByte;
      Absorb(s, j + 1, j + 2);
    }
  }
}

// Two neighbours that cost fewer bits as one byte segment (counting the header saved
// when a byte segment on either side takes them in) are joined into byte mode.
void JoinIntoBytes(std::vector<Segment>& s, int group) {
  const int byte_header = 4 + CountIndicatorBits(kModeByte, group);
  size_t k = 0;
  while (k + 1 < s.size()) {
    // A byte neighbour would take the joined segment in, hence one header less per side. For
    // abc1def in group 0 the first pair costs 44 - 12 = 32 against 36 + 18, and all three runs
    // become one segment.
    int joined = SegmentBits(kModeByte, s[k].length + s[k + 1].length, group);
    if (k >= 1 && s[k - 1].mode == kModeByte)
      joined -= byte_header;
    if (k + 2 < s.size() && s[k + 2].mode == kModeByte)
      joined -= byte_header;
    if (joined >= Bits(s[k], group) + Bits(s[k + 1], group)) {
      ++k;
      continue;
    }
    // Afterwards k is the byte segment and k + 1 the other half of the pair, as the steps below
    // expect.
    if (k >= 1 && s[k - 1].mode == kModeByte) {
      Absorb(s, k - 1, k);
      --k;
    }
    if (k + 2 < s.size() && s[k + 2].mode == kModeByte)
      Absorb(s, k + 1, k + 2);
    s[k].mode = kModeByte;
    Absorb(s, k, k + 1);
    // The byte segment has changed, so the pair before it is weighed again.
    if (k > 0)
      --k;
  }
}

}  // namespace

int VersionGroup(int version) {
  return version <= 9 ? 0 : (version <= 26 ? 1 : 2);
}

int CountIndicatorBits(Mode mode, int group) {
  static constexpr int kBits[3][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}};
  return kBits[mode][group];
}

// Has to equal what WriteSegments appends for the segment. 8 digits in group 0: 4 + 10 + 2 * 10 +
// 7 = 41 bits.
int SegmentBits(Mode mode, int length, int group) {
  int bits = 4 + CountIndicatorBits(mode, group);
  switch (mode) {
    case kModeNumeric:
      bits += 10 * (length / 3);
      if (length % 3 == 1)
        bits += 4;
      if (length % 3 == 2)
        bits += 7;
      break;
    case kModeAlphanumeric:
      bits += 11 * (length / 2) + 6 * (length % 2);
      break;
    case kModeByte:
      bits += 8 * length;
      break;
  }
  return bits;
}

std::vector<Segment> ClassifySource(std::string_view source) {
  std::vector<Segment> runs;
  auto add = [&](Mode mode, int length) {
    if (!runs.empty() && runs.back().mode == mode) {
      runs.back().length += length;
    } else {
      runs.push_back({mode, length});
    }
  };
  for (size_t i = 0; i < source.size();) {
    unsigned char c = static_cast<unsigned char>(source[i]);
    // The trail byte goes along unexamined, so one that looks like a digit does not start a
    // numeric run. A lead byte at the very end falls through and counts as a single byte.
    if (IsDoubleByteLead(c) && i + 1 < source.size()) {
      add(kModeByte, 2);
      i += 2;
      continue;
    }
    if (c >= '0' && c <= '9') {
      add(kModeNumeric, 1);
    } else if (AlphanumericValue(c) >= 0) {
      add(kModeAlphanumeric, 1);
    } else {
      add(kModeByte, 1);
    }
    ++i;
  }
  return runs;
}

std::vector<Segment> SegmentSource(std::string_view source, int group) {
  std::vector<Segment> segments = ClassifySource(source);
  JoinNumericAndAlphanumeric(segments, group);
  JoinIntoBytes(segments, group);
  return segments;
}

bool BitStream::Append(uint32_t value, int bits) {
  // Tested before the first bit goes in, so a refused value leaves the stream unchanged. Bits are
  // stored highest first: 0100 followed by 3 in 8 bits gives 0x40 0x30.
  if (bit_count_ + bits > kMaxDataBits)
    return false;
  for (int i = bits - 1; i >= 0; --i) {
    if (bit_count_ % 8 == 0)
      bytes_.push_back(0);
    if ((value >> i) & 1u)
      bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_count_ % 8));
    ++bit_count_;
  }
  return true;
}

bool WriteSegments(std::string_view source, const std::vector<Segment>& segments, int group,
                   BitStream& out) {
  static constexpr uint32_t kModeIndicator[] = {0x1, 0x2, 0x4};
  // The segments have to cover the source in order, as each takes its bytes where the one before
  // it ended. On failure, out keeps what was already appended.
  size_t pos = 0;
  for (const Segment& segment : segments) {
    std::string_view data = source.substr(pos, static_cast<size_t>(segment.length));
    pos += data.size();
    if (!out.Append(kModeIndicator[segment.mode], 4))
      return false;
    if (!out.Append(static_cast<uint32_t>(segment.length), CountIndicatorBits(segment.mode, group)))
      return false;
    switch (segment.mode) {
      case kModeNumeric:
        for (size_t i = 0; i < data.size(); i += 3) {
          size_t n = std::min<size_t>(3, data.size() - i);
          uint32_t value = 0;
          for (size_t k = 0; k < n; ++k)
            value = value * 10 + static_cast<uint32_t>(data[i + k] - '0');
          if (!out.Append(value, n == 3 ? 10 : (n == 2 ? 7 : 4)))
            return false;
        }
        break;
      case kModeAlphanumeric:
        for (size_t i = 0; i < data.size(); i += 2) {
          uint32_t first =
              static_cast<uint32_t>(AlphanumericValue(static_cast<unsigned char>(data[i])));
          if (i + 1 < data.size()) {
            uint32_t second =
                static_cast<uint32_t>(AlphanumericValue(static_cast<unsigned char>(data[i + 1])));
            // HE becomes 17 * 45 + 14 = 779; the largest pair, 44 * 45 + 44 = 2024, still fits in
            // 11 bits.
            if (!out.Append(first * 45 + second, 11))
              return false;
          } else if (!out.Append(first, 6)) {
            return false;
          }
        }
        break;
      case kModeByte:
        for (char c : data) {
          if (!out.Append(static_cast<unsigned char>(c), 8))
            return false;
        }
        break;
    }
  }
  return true;
}

}  // namespace qr

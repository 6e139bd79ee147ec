#include "cadplugin/tools/qr_matrix.h"

#include <algorithm>
#include <cstdlib>

namespace qr {
namespace {

// Format information: level bits (L 01, M 00, Q 11, H 10) and mask, with their BCH
// code, masked with 0x5412.
int FormatBits(int level, int mask) {
  static constexpr int kLevelBits[] = {1, 0, 3, 2};
  int data = (kLevelBits[level] << 3) | mask;
  int rem = data;
  for (int i = 0; i < 10; ++i)
    rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

bool Bit(int value, int i) {
  return ((value >> i) & 1) != 0;
}

}  // namespace

bool MaskInverts(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (x + y) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (x + y) % 3 == 0;
    case 4:
      return (x / 3 + y / 2) % 2 == 0;
    case 5:
      return x * y % 2 + x * y % 3 == 0;
    case 6:
      return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
      return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

Matrix::Matrix(int version) : version_(version), size_(SymbolSize(version)) {
  for (int i = 0; i < size_; ++i) {
    SetFunction(6, i, i % 2 == 0);
    SetFunction(i, 6, i % 2 == 0);
  }
  DrawFinder(3, 3);
  DrawFinder(size_ - 4, 3);
  DrawFinder(3, size_ - 4);
  std::vector<int> positions = AlignmentPositions(version);
  size_t last = positions.size() - 1;
  for (size_t i = 0; i < positions.size(); ++i) {
    for (size_t j = 0; j < positions.size(); ++j) {
      bool corner = (i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0);
      if (!corner)
        DrawAlignment(positions[i], positions[j]);
    }
  }
  DrawFormatBits(0, 0);  // reserves the areas; the real bits come with the mask
  DrawVersionBits();
}

void Matrix::SetFunction(int x, int y, bool is_dark) {
  cells_[x][y] = is_dark ? (kCellFunction | kCellFunctionDark) : kCellFunction;
}

void Matrix::DrawFinder(int cx, int cy) {
  for (int dy = -4; dy <= 4; ++dy) {
    for (int dx = -4; dx <= 4; ++dx) {
      int x = cx + dx, y = cy + dy;
      if (x < 0 || x >= size_ || y < 0 || y >= size_)
        continue;
      int distance = std::max(std::abs(dx), std::abs(dy));
      SetFunction(x, y, distance != 2 && distance != 4);  // the ring of 4 is the separator
    }
  }
}

void Matrix::DrawAlignment(int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx)
      SetFunction(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
  }
}

void Matrix::DrawFormatBits(int level, int mask) {
  int bits = FormatBits(level, mask);
  for (int i = 0; i <= 5; ++i)
    SetFunction(8, i, Bit(bits, i));
  SetFunction(8, 7, Bit(bits, 6));
  SetFunction(8, 8, Bit(bits, 7));
  SetFunction(7, 8, Bit(bits, 8));
  for (int i = 9; i < 15; ++i)
    SetFunction(14 - i, 8, Bit(bits, i));
  for (int i = 0; i < 8; ++i)
    SetFunction(size_ - 1 - i, 8, Bit(bits, i));
  for (int i = 8; i < 15; ++i)
    SetFunction(8, size_ - 15 + i, Bit(bits, i));
  SetFunction(8, size_ - 8, true);  // the module that is always dark
}

void Matrix::DrawVersionBits() {
  if (version_ < 7)
    return;
  int rem = version_;
  for (int i = 0; i < 12; ++i)
    rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  int bits = (version_ << 12) | rem;
  for (int i = 0; i < 18; ++i) {
    int a = size_ - 11 + i % 3, b = i / 3;
    SetFunction(a, b, Bit(bits, i));
    SetFunction(b, a, Bit(bits, i));
  }
}

void Matrix::PlaceCodewords(const std::vector<uint8_t>& codewords) {
  size_t bit = 0;
  const size_t total = codewords.size() * 8;
  for (int right = size_ - 1; right >= 1; right -= 2) {
    if (right == 6)
      right = 5;  // the vertical timing pattern takes this column
    bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < size_; ++step) {
      int y = upward ? size_ - 1 - step : step;
      for (int j = 0; j < 2; ++j) {
        int x = right - j;
        if (function(x, y))
          continue;
        bool set = bit < total && ((codewords[bit >> 3] >> (7 - (bit & 7))) & 1) != 0;
        cells_[x][y] = set ? kCellDataBit : 0;
        if (bit < total)
          ++bit;  // remainder bits stay light
      }
    }
  }
}

void Matrix::ApplyMask(int mask, int level) {
  for (int x = 0; x < size_; ++x) {
    uint8_t* column = cells_[x];
    for (int y = 0; y < size_; ++y) {
      uint8_t cell = column[y];
      if (cell & kCellFunction)
        continue;
      bool value = ((cell & kCellDataBit) != 0) != MaskInverts(mask, x, y);
      column[y] = static_cast<uint8_t>((cell & ~kCellMaskedDark) | (value ? kCellMaskedDark : 0));
    }
  }
  DrawFormatBits(level, mask);
}

namespace {

// Penalties of one row or column, from its runs of one colour: each run of five or
// more, and the finder-like 1011101 (runs 1, 1, 3, 1, 1 from a dark one) with light
// cells on both sides and four light cells, or the edge, on at least one side.
int LinePenalty(const uint8_t* line, int n) {
  int lengths[kMaxSymbolSize + 1];
  int count = 0;
  int run = 1;
  for (int b = 1; b <= n; ++b) {
    if (b < n && line[b] == line[b - 1]) {
      ++run;
    } else {
      lengths[count++] = run;
      run = 1;
    }
  }
  int penalty = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] >= 5)
      penalty += lengths[i] - 2;
  }
  const int first_dark = line[0] ? 0 : 1;  // runs alternate in colour
  for (int i = first_dark; i + 4 < count; i += 2) {
    if (lengths[i] != 1 || lengths[i + 1] != 1 || lengths[i + 2] != 3 || lengths[i + 3] != 1 ||
        lengths[i + 4] != 1) {
      continue;
    }
    // The runs next to the pattern are light, or the pattern touches the edge.
    bool before = i == 0 || i - 1 == 0 || lengths[i - 1] >= 4;
    bool after = i + 5 >= count || i + 5 == count - 1 || lengths[i + 5] >= 4;
    if (before || after)
      penalty += 40;
  }
  return penalty;
}

}  // namespace

int Matrix::Penalty() const {
  // The colours once by rows and once by columns, so that every line is contiguous.
  static thread_local uint8_t rows[kMaxSymbolSize][kMaxSymbolSize];
  static thread_local uint8_t columns[kMaxSymbolSize][kMaxSymbolSize];
  int light_cells = 0;
  for (int x = 0; x < size_; ++x) {
    for (int y = 0; y < size_; ++y) {
      uint8_t d = dark(x, y) ? 1 : 0;
      rows[y][x] = d;
      columns[x][y] = d;
      light_cells += 1 - d;
    }
  }
  int penalty = 0;
  for (int i = 0; i < size_; ++i)
    penalty += LinePenalty(rows[i], size_) + LinePenalty(columns[i], size_);
  // 2 x 2 blocks of one colour.
  for (int y = 0; y + 1 < size_; ++y) {
    for (int x = 0; x + 1 < size_; ++x) {
      uint8_t c = rows[y][x];
      if (c == rows[y][x + 1] && c == rows[y + 1][x] && c == rows[y + 1][x + 1])
        penalty += 3;
    }
  }
  // Balance of light and dark.
  int percent = 100 * light_cells / (size_ * size_);
  penalty += 10 * (std::abs(50 - percent) / 5);
  return penalty;
}

}  // namespace qr

/*
 * Builds the module grid in stages that have to follow one another: the constructor draws the
 * function patterns and flags their cells, PlaceCodewords fills the cells left unflagged, and
 * ApplyMask derives the final colours and writes the real format bits. The function flag steers
 * the later stages around the patterns. MaskInverts, FormatBits and FormatModules need no matrix,
 * so the mask choice can score masks without altering one.
 */
#include "cadplugin/tools/barcode/qr_matrix.h"

#include <algorithm>
#include <cstdlib>

namespace qr {
namespace {

bool Bit(int value, int i) {
  return ((value >> i) & 1) != 0;
}

}  // namespace

// Level bits L 01, M 00, Q 11, H 10; the mask 0x5412.
int FormatBits(int level, int mask) {
  static constexpr int kLevelBits[] = {1, 0, 3, 2};
  int data = (kLevelBits[level] << 3) | mask;
  // Remainder of a division by the generator 0x537; rem stays below 1024, so rem >> 9 is 0 or 1.
  // Level L with mask 0: data 8 leaves 0x3D6, which gives 0x23D6 and, after the XOR, 0x77C4.
  int rem = data;
  for (int i = 0; i < 10; ++i)
    rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

std::array<FormatModule, kFormatModules> FormatModules(int size) {
  std::array<FormatModule, kFormatModules> modules{};
  size_t n = 0;
  // Beside the top-left finder: down column 8, then along row 8 to the left.
  for (int i = 0; i <= 5; ++i)
    modules[n++] = {8, i, i};
  modules[n++] = {8, 7, 6};
  modules[n++] = {8, 8, 7};
  modules[n++] = {7, 8, 8};
  for (int i = 9; i < 15; ++i)
    modules[n++] = {14 - i, 8, i};
  // The second copy: along row 8 under the top-right finder, down column 8 beside the
  // bottom-left one.
  for (int i = 0; i < 8; ++i)
    modules[n++] = {size - 1 - i, 8, i};
  for (int i = 8; i < 15; ++i)
    modules[n++] = {8, size - 15 + i, i};
  modules[n++] = {8, size - 8, -1};
  return modules;
}

// Each rule has to repeat every 12 rows and columns, because the mask choice tabulates only that
// many lines.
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

// Later patterns overwrite earlier ones: the finders and their separators replace the ends of the
// timing lines drawn first.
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
  for (const FormatModule& m : FormatModules(size_))
    SetFunction(m.x, m.y, m.bit < 0 || Bit(bits, m.bit));
}

void Matrix::DrawVersionBits() {
  if (version_ < 7)
    return;
  // Version 7 leaves the remainder 0xC94, so its 18 bits are 0x07C94. At size 45 they fill columns
  // 34 to 36 of rows 0 to 5, and the same block with x and y swapped.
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
    // The first column pair runs upward and each following pair turns round, also across the jump
    // over column 6. For size 21: 20 up, 18 down, and so on to 8 up, 5 down, 3 up, 1 down.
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
      // Starts from the stored data bit, not from an earlier result, so another mask can be
      // applied to the same matrix afterwards.
      bool value = ((cell & kCellDataBit) != 0) != MaskInverts(mask, x, y);
      column[y] = static_cast<uint8_t>((cell & ~kCellMaskedDark) | (value ? kCellMaskedDark : 0));
    }
  }
  DrawFormatBits(level, mask);
}

}  // namespace qr

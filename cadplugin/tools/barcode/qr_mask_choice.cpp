// The symbol is scored as lines of bits, 64 modules to a word, so that each rule is a
// few word operations per line instead of a step per module: one row per y and one
// column per x, each with the masked data, the function patterns and the mask's format
// information. A line's module i is bit kLineOffset + i; the bits around it stay light,
// which is how the rules see the edge.
#include "cadplugin/tools/barcode/qr_mask_choice.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qr {
namespace {

constexpr int kMasks = 8;
// Every mask repeats along a line after this many lines (lcm of 2, 3, 4 and 6).
constexpr int kMaskPeriod = 12;
// Light bits before a line's first module: the rules look up to four modules past it.
constexpr int kLineOffset = 8;
// Light bits needed after a line's last module: a finder pattern ending there is
// followed by the four modules that are looked at.
constexpr int kLineTail = 4;
constexpr int kMaxWords = (kLineOffset + kMaxSymbolSize + kLineTail + 63) / 64;

// W words of bits, least significant first.
template <int W>
struct Line {
  std::array<std::uint64_t, W> w{};

  void Set(int module) {
    int bit = kLineOffset + module;
    w[static_cast<size_t>(bit / 64)] |= std::uint64_t{1} << (bit % 64);
  }
  void Clear(int module) {
    int bit = kLineOffset + module;
    w[static_cast<size_t>(bit / 64)] &= ~(std::uint64_t{1} << (bit % 64));
  }
  Line operator&(const Line& o) const {
    Line r;
    for (int i = 0; i < W; ++i)
      r.w[i] = w[i] & o.w[i];
    return r;
  }
  Line operator|(const Line& o) const {
    Line r;
    for (int i = 0; i < W; ++i)
      r.w[i] = w[i] | o.w[i];
    return r;
  }
  Line operator^(const Line& o) const {
    Line r;
    for (int i = 0; i < W; ++i)
      r.w[i] = w[i] ^ o.w[i];
    return r;
  }
  Line operator~() const {
    Line r;
    for (int i = 0; i < W; ++i)
      r.w[i] = ~w[i];
    return r;
  }
  // Bit i of the result is bit i + k of this line (0 < k < 64).
  Line Next(int k) const {
    Line r;
    for (int i = 0; i < W; ++i)
      r.w[i] = (w[i] >> k) | (i + 1 < W ? w[i + 1] << (64 - k) : 0);
    return r;
  }
  // Bit i of the result is bit i - k of this line (0 < k < 64).
  Line Previous(int k) const {
    Line r;
    for (int i = 0; i < W; ++i)
      r.w[i] = (w[i] << k) | (i > 0 ? w[i - 1] >> (64 - k) : 0);
    return r;
  }
  int Count() const {
    int n = 0;
    for (int i = 0; i < W; ++i)
      n += std::popcount(w[i]);
    return n;
  }
};

// Which modules each mask inverts, along a row (by the row's y modulo kMaskPeriod) and
// along a column (by the column's x modulo kMaskPeriod), for the largest symbol.
struct MaskLines {
  Line<kMaxWords> rows[kMasks][kMaskPeriod];
  Line<kMaxWords> columns[kMasks][kMaskPeriod];
  MaskLines() {
    for (int mask = 0; mask < kMasks; ++mask) {
      for (int phase = 0; phase < kMaskPeriod; ++phase) {
        for (int i = 0; i < kMaxSymbolSize; ++i) {
          if (MaskInverts(mask, i, phase))
            rows[mask][phase].Set(i);
          if (MaskInverts(mask, phase, i))
            columns[mask][phase].Set(i);
        }
      }
    }
  }
};

const MaskLines& Masks() {
  static const MaskLines lines;
  return lines;
}

template <int W>
Line<W> Prefix(const Line<kMaxWords>& line) {
  Line<W> r;
  for (int i = 0; i < W; ++i)
    r.w[i] = line.w[static_cast<size_t>(i)];
  return r;
}

// The symbol's lines before masking: what is dark whatever the mask (function modules
// other than the format information), which modules hold data, and the data bits.
template <int W>
struct UnmaskedLines {
  int size = 0;
  Line<W> valid;  // the modules of a line
  std::array<Line<W>, kMaxSymbolSize> fixed_rows, data_rows, bit_rows;
  std::array<Line<W>, kMaxSymbolSize> fixed_columns, data_columns, bit_columns;
  std::array<FormatModule, kFormatModules> format{};

  explicit UnmaskedLines(const Matrix& matrix) : size(matrix.size()) {
    for (int i = 0; i < size; ++i)
      valid.Set(i);
    for (int x = 0; x < size; ++x) {
      for (int y = 0; y < size; ++y) {
        if (matrix.function(x, y)) {
          if (matrix.dark(x, y)) {
            fixed_rows[y].Set(x);
            fixed_columns[x].Set(y);
          }
          continue;
        }
        data_rows[y].Set(x);
        data_columns[x].Set(y);
        if (matrix.data_bit(x, y)) {
          bit_rows[y].Set(x);
          bit_columns[x].Set(y);
        }
      }
    }
    // The format information is drawn for each mask.
    format = FormatModules(size);
    for (const FormatModule& m : format) {
      fixed_rows[m.y].Clear(m.x);
      fixed_columns[m.x].Clear(m.y);
    }
  }
};

// Runs of five or more, and finder-like patterns, along one line.
template <int W>
int LinePenalty(const Line<W>& dark, const Line<W>& valid) {
  const Line<W> light = ~dark;  // the bits around the line count as light
  // Bit i: modules i and i + 1 are of one colour; i to i + 4 when four of them follow.
  const Line<W> same = ~(dark ^ dark.Next(1)) & valid & valid.Next(1);
  const Line<W> five = same & same.Next(1) & same.Next(2) & same.Next(3);
  // A run of n >= 5 has n - 4 windows of five, of which one is its first: n - 2 in all.
  int penalty = five.Count() + 2 * (five & ~five.Previous(1)).Count();
  // 1011101 with a light module on both sides, so that its runs are exactly 1, 1, 3, 1, 1.
  const Line<W> finder = dark & light.Next(1) & dark.Next(2) & dark.Next(3) & dark.Next(4) &
                         light.Next(5) & dark.Next(6) & light.Previous(1) & light.Next(7);
  const Line<W> light_before =
      light.Previous(1) & light.Previous(2) & light.Previous(3) & light.Previous(4);
  const Line<W> light_after = light.Next(7) & light.Next(8) & light.Next(9) & light.Next(10);
  penalty += 40 * (finder & (light_before | light_after)).Count();
  return penalty;
}

template <int W>
int Penalty(const UnmaskedLines<W>& symbol, int mask, int level) {
  const int size = symbol.size;
  const MaskLines& masks = Masks();
  std::array<Line<W>, kMaxSymbolSize> rows, columns;
  for (int i = 0; i < size; ++i) {
    const Line<W> row_mask = Prefix<W>(masks.rows[mask][i % kMaskPeriod]);
    const Line<W> column_mask = Prefix<W>(masks.columns[mask][i % kMaskPeriod]);
    rows[i] = symbol.fixed_rows[i] | ((symbol.bit_rows[i] ^ row_mask) & symbol.data_rows[i]);
    columns[i] =
        symbol.fixed_columns[i] | ((symbol.bit_columns[i] ^ column_mask) & symbol.data_columns[i]);
  }
  const int bits = FormatBits(level, mask);
  for (const FormatModule& m : symbol.format) {
    if (m.bit < 0 || ((bits >> m.bit) & 1) != 0) {
      rows[m.y].Set(m.x);
      columns[m.x].Set(m.y);
    }
  }

  int penalty = 0;
  int dark_modules = 0;
  for (int i = 0; i < size; ++i) {
    penalty += LinePenalty(rows[i], symbol.valid) + LinePenalty(columns[i], symbol.valid);
    dark_modules += rows[i].Count();
  }
  // 2 x 2 blocks of one colour: bit x of a row pair where the two rows agree at x and
  // x + 1 and the upper row at x agrees with x + 1.
  const Line<W> pairs = symbol.valid & symbol.valid.Next(1);
  for (int y = 0; y + 1 < size; ++y) {
    const Line<W> upper = rows[y], lower = rows[y + 1];
    const Line<W> vertical = ~(upper ^ lower);
    penalty += 3 * (vertical & vertical.Next(1) & ~(upper ^ upper.Next(1)) & pairs).Count();
  }
  // Balance of light and dark.
  const int light_modules = size * size - dark_modules;
  const int percent = 100 * light_modules / (size * size);
  penalty += 10 * (std::abs(50 - percent) / 5);
  return penalty;
}

template <int W>
int BestMask(const Matrix& matrix, int level) {
  const auto symbol = std::make_unique<UnmaskedLines<W>>(matrix);
  int best = 0, best_penalty = 0;
  for (int mask = 0; mask < kMasks; ++mask) {
    int penalty = Penalty(*symbol, mask, level);
    if (mask == 0 || penalty < best_penalty) {
      best = mask;
      best_penalty = penalty;
    }
  }
  return best;
}

int WordsFor(int size) {
  return (kLineOffset + size + kLineTail + 63) / 64;
}

}  // namespace

int ChooseMask(const Matrix& matrix, int level) {
  switch (WordsFor(matrix.size())) {
    case 1:
      return BestMask<1>(matrix, level);
    case 2:
      return BestMask<2>(matrix, level);
    case 3:
      return BestMask<3>(matrix, level);
    default:
      return BestMask<kMaxWords>(matrix, level);
  }
}

}  // namespace qr

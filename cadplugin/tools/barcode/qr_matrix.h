// The module matrix of a QR Code symbol while it is built: function patterns, data
// placement, masks and the format information.
//
// Each cell is a byte of flags: 0x20 marks a function-pattern cell, dark when 0x10 is
// also set; a data cell holds its data bit in 0x02 and, once masked, its final value
// in 0x01. A cell is dark when (value & 0x11) != 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cadplugin/tools/barcode/qr_tables.h"

namespace qr {

inline constexpr uint8_t kCellFunction = 0x20;
inline constexpr uint8_t kCellFunctionDark = 0x10;
inline constexpr uint8_t kCellDataBit = 0x02;
inline constexpr uint8_t kCellMaskedDark = 0x01;

class Matrix {
 public:
  // An empty matrix of `version` with its function patterns, version information and
  // reserved format areas drawn.
  explicit Matrix(int version);

  int size() const { return size_; }
  bool dark(int x, int y) const {
    return (cells_[x][y] & (kCellFunctionDark | kCellMaskedDark)) != 0;
  }
  bool function(int x, int y) const { return (cells_[x][y] & kCellFunction) != 0; }
  // The placed data bit of a data cell, before any mask.
  bool data_bit(int x, int y) const { return (cells_[x][y] & kCellDataBit) != 0; }

  // Places the codewords along the two-column zigzag path from the bottom-right corner.
  void PlaceCodewords(const std::vector<uint8_t>& codewords);

  // Sets every data cell's final value with mask pattern `mask` (0-7) and draws the
  // format information of `level` and `mask`.
  void ApplyMask(int mask, int level);

 private:
  void SetFunction(int x, int y, bool is_dark);
  void DrawFinder(int cx, int cy);
  void DrawAlignment(int cx, int cy);
  void DrawFormatBits(int level, int mask);
  void DrawVersionBits();

  int version_;
  int size_;
  uint8_t cells_[kMaxSymbolSize][kMaxSymbolSize] = {};  // [x][y]
};

// True when mask pattern `mask` inverts the cell at column x, row y.
bool MaskInverts(int mask, int x, int y);

// The 15 format bits of `level` and `mask`: level and mask with their BCH code, masked.
int FormatBits(int level, int mask);

// A module of the format information: format bit `bit` at column x, row y; bit -1 is
// the module beside it that is always dark.
struct FormatModule {
  int x;
  int y;
  int bit;
};
inline constexpr size_t kFormatModules = 31;  // both copies of the 15 bits, and the dark one
std::array<FormatModule, kFormatModules> FormatModules(int size);

}  // namespace qr

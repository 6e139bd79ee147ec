// The choice of the mask pattern of a QR Code symbol.
#pragma once

#include "cadplugin/tools/barcode/qr_matrix.h"

namespace qr {

// The mask (0-7) of the lowest penalty for `matrix` (codewords placed, no mask applied
// yet) with the format information of `level` and each mask. The penalty: every row and
// column scores each run of five or more modules of one colour (its length less two) and
// each finder-like 1011101 (runs 1, 1, 3, 1, 1 from a dark one) that has four light
// modules, or the edge, on at least one side (40); every 2 x 2 block of one colour scores
// 3; every 5 % by which the light share misses one half scores 10.
int ChooseMask(const Matrix& matrix, int level);

}  // namespace qr

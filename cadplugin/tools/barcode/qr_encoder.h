// QR Code (model 2) encoder of the plot stamps: versions 1 to 40, levels L, M, Q, H,
// numeric, alphanumeric and byte modes. One work object per encoding.
// Thread: any (no shared state).
#pragma once

#include <cstdint>

#include "cadplugin/tools/barcode/qr_tables.h"

class QrEncoder {
 public:
  // Encodes `ncSource` bytes of `lpsSource` (up to its terminating zero when 0 or
  // less) at level nLevel (0 L, 1 M, 2 Q, 3 H) in version nVersion (0: the smallest
  // that holds the data). A requested version smaller than needed fails unless
  // bAutoExtend is set. nMaskingNo -1 chooses the mask of the lowest penalty.
  // Returns 1 with m_nVersion, m_nSymbleSize and m_byModuleData filled; 0 when the
  // source is empty or does not fit.
  int EncodeData(int nLevel, int nVersion, bool bAutoExtend, int nMaskingNo, const char* lpsSource,
                 int ncSource = 0);

  int m_nLevel = 0;
  int m_nVersion = 0;
  int m_nMaskingNo = -1;
  int m_nSymbleSize = 0;
  // Modules by column (x) then row (y, 0 at the top): 1 dark, 0 light.
  uint8_t m_byModuleData[qr::kMaxSymbolSize][qr::kMaxSymbolSize] = {};
};

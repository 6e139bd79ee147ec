// The plug-in's image strip of grid rows, bitmap 39395: 21 icons of 16 x 16 pixels on
// RGB(192, 192, 192), which is transparent; icon 17 is a drawing, 20 a title frame, the
// others are blank. The grids of the batch tools take their image lists from it.
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "platform/ui/paint/image.h"

inline constexpr int IDB_ROW_IMAGES = 39395;
inline constexpr int kDrawingRowImage = 17;
inline constexpr int kFrameRowImage = 20;

// Registers the bitmap when it is not registered yet.
void RegisterRowImages();
// The strip cut into its icons, the mask colour transparent (registered first).
std::vector<platform::ui::Image> RowImageList();

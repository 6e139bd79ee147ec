// The row pictures of the frame grids (the drawing check's and the batch plot manager's):
// the module's bitmap 39395, a strip of 16 x 16 images on a mask colour, of which a
// drawing row shows image 17 and a frame row image 20.
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "platform/ui/paint/image.h"

inline constexpr int IDB_FRAME_ROW_IMAGES = 39395;
inline constexpr int kDrawingRowImage = 17;
inline constexpr int kFrameRowImage = 20;

// Registers the bitmap once, where none is yet.
void RegisterFrameRowImages();
// The grid's image list from the bitmap (registered first when needed).
std::vector<platform::ui::Image> FrameRowImageList();

// The colour the host shows for a colour index (acedGetRGB), from the plot engine's table
// of the 255 indexed colours, so that a dialog's swatch and a plot agree.
// Thread: any.
#pragma once

#include "platform/ui/paint/ui_types.h"

// Indexes 1-255; black for anything else (0 ByBlock, 256 ByLayer).
platform::ui::Colour AcedGetRGB(int colorIndex);

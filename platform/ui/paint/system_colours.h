// The system colours and metrics a window reads at construction (GetSysColor,
// GetSystemMetrics), with the values of a default Windows 10 desktop, so that owner-drawn
// controls paint as they would there. Thread: any (constants).
#pragma once

#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

// GetSysColor indexes (Windows values).
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;

// The colour of an index; black for an index Windows has no colour for.
Colour get_sys_color(int index);

// GetSystemMetrics indexes (Windows values).
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;

// The metric in pixels; 0 for one that is not kept.
int get_system_metrics(int index);

}  // namespace platform::ui

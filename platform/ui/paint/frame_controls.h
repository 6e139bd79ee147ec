// What the system draws for owner-drawn controls: frame controls (DrawFrameControl) in
// the classic 3D look, the dotted focus rectangle (DrawFocusRect) and paths shortened
// with an ellipsis in their middle (PathCompactPath). Thread: the canvas's.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/paint/canvas.h"

namespace platform::ui {

// DrawFrameControl types and states (Windows values).
inline constexpr Uint DFC_SCROLL = 3;
inline constexpr Uint DFC_BUTTON = 4;
// The arrow of DFC_SCROLL, in the state's two low bits.
inline constexpr Uint DFCS_SCROLLUP = 0x0000;
inline constexpr Uint DFCS_SCROLLDOWN = 0x0001;
inline constexpr Uint DFCS_SCROLLLEFT = 0x0002;
inline constexpr Uint DFCS_SCROLLRIGHT = 0x0003;
inline constexpr Uint DFCS_BUTTONPUSH = 0x0010;
inline constexpr Uint DFCS_INACTIVE = 0x0100;
inline constexpr Uint DFCS_PUSHED = 0x0200;

// A raised button face in `r` (sunken with DFCS_PUSHED); a scroll-bar arrow (DFC_SCROLL
// with DFCS_SCROLLUP, DOWN, LEFT or RIGHT) draws its arrow on the face, shifted one pixel
// down and right while pushed, as Windows does.
void draw_frame_control(Canvas& canvas, const Rect& r, Uint type, Uint state);

// A rectangle of alternating pixels in the text colour's opposite: every other pixel of its
// border is drawn black, starting at the top-left corner.
void draw_focus_rect(Canvas& canvas, const Rect& r);

// `path` shortened to fit `width_px` in `font` by putting "..." in place of its middle
// folders, keeping the file name ("C:\a\...\plan.dwg"); when even "...\" and the name are
// too wide, the name is cut at its end with "...". Both separators count.
std::string compact_path(const Font& font, std::string_view path, int width_px);

}  // namespace platform::ui

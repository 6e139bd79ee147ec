// What the kit's looks let a program choose beside the look itself: a tint laid over the
// frame and the faces (none: the look's own), and one of the kit's accent-colour schemes
// for status bars, selections and progress. The start has no tint and scheme 0, the
// looks' own blue; a program's custom colours (visual_manager.h) still come over both.
// Thread: any; under its own lock (the renderer thread reads colours).
#pragma once

#include <optional>

#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

inline constexpr int kAccentSchemeCount = 10;
// How much of a tint goes into the frame and face colours, in percent.
inline constexpr int kTintStrengthPercent = 20;

// nullopt: no tint.
void set_look_tint(std::optional<Colour> tint);
std::optional<Colour> look_tint();

// False (and nothing changes) for a scheme outside 0 to kAccentSchemeCount - 1.
bool set_accent_scheme(int scheme);
int accent_scheme();
// The accent colour of a scheme in range.
Colour accent_scheme_colour(int scheme);

// `colour` with the tint mixed in at kTintStrengthPercent.
Colour tinted(Colour colour, Colour tint);

}  // namespace platform::ui

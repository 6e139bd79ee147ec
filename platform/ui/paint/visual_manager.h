// The kit's visual manager: the 2013 style with three skins (white, light grey, dark
// grey) and a custom colour set that the program may lay over a skin (frame, accent,
// text, highlighted text), over the look's tint and accent scheme (look_colours.h). Every window
// paints with colours(); a change counts as a redraw of every window of the process. Thread: any;
// read and changed under its own lock (the renderer thread sets colours).
#pragma once

#include <optional>

#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

// The side of a check box's square, in pixels (buttons, lists and grids alike).
inline constexpr int kCheckBoxPx = 13;

enum class Skin { kWhite, kLightGrey, kDarkGrey };

// The colours windows paint with.
struct Palette {
  Colour frame = 0;   // caption bars, the main frame
  Colour accent = 0;  // status bar, selection, progress
  Colour text = 0;    // texts on the face
  Colour highlighted_text = 0;
  Colour face = 0;    // dialog and control backgrounds
  Colour window = 0;  // edit and list backgrounds
  Colour border = 0;
  Colour caption_text = 0;
  Colour status_text = 0;
  bool operator==(const Palette&) const = default;
};

// The colours a program may set (ApplyThemeColors).
struct CustomColours {
  Colour frame = 0;
  Colour accent = 0;
  Colour text = 0;
  Colour highlighted_text = 0;
  bool operator==(const CustomColours&) const = default;
};

class VisualManager {
 public:
  Skin skin() const;
  void set_skin(Skin skin);
  // Lays the colours over the skin; nothing returns to the skin's own.
  void set_custom_colours(std::optional<CustomColours> colours);
  std::optional<CustomColours> custom_colours() const;
  Palette colours() const;
  // Counts a repaint of every window (RedrawWindow of all frames); tests read it.
  void redraw_all();
  int redraw_count() const;
};

VisualManager& visual_manager();
// The palette of a skin without custom colours.
Palette skin_palette(Skin skin);
// The colour `percent` darker (ApplyThemeColors darkens text by 10% for highlight).
Colour darker(Colour colour, int percent);

}  // namespace platform::ui

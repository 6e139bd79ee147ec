/*
 * Holds the current skin, the optional custom colours and a redraw counter, and builds from them
 * the palette that windows paint with. The state lives in this file's globals under one mutex, not
 * in the VisualManager object. colours() works it out afresh on each call in a fixed order: skin,
 * accent scheme, tint, custom colours, where a later step overrides an earlier one.
 */
#include "platform/ui/paint/visual_manager.h"

#include <mutex>

#include "platform/mutex.h"
#include "platform/ui/paint/look_colours.h"

namespace platform::ui {
namespace {

platform::Mutex mutex;
Skin current_skin ATELION_GUARDED_BY(mutex) = Skin::kWhite;
std::optional<CustomColours> custom ATELION_GUARDED_BY(mutex);
int redraws ATELION_GUARDED_BY(mutex) = 0;

}  // namespace

Palette skin_palette(Skin skin) {
  switch (skin) {
    case Skin::kLightGrey:
      return {rgb(198, 198, 198), rgb(43, 87, 154),   rgb(38, 38, 38),
              rgb(0, 0, 0),       rgb(230, 230, 230), rgb(255, 255, 255),
              rgb(171, 171, 171), rgb(38, 38, 38),    rgb(255, 255, 255)};
    case Skin::kDarkGrey:
      return {rgb(81, 81, 81),    rgb(43, 87, 154),   rgb(240, 240, 240),
              rgb(255, 255, 255), rgb(106, 106, 106), rgb(68, 68, 68),
              rgb(56, 56, 56),    rgb(240, 240, 240), rgb(255, 255, 255)};
    case Skin::kWhite:
    // A value outside the enum gets the white palette too.
    default:
      return {rgb(255, 255, 255), rgb(43, 87, 154),   rgb(68, 68, 68),
              rgb(0, 0, 0),       rgb(240, 240, 240), rgb(255, 255, 255),
              rgb(212, 212, 212), rgb(68, 68, 68),    rgb(255, 255, 255)};
  }
}

Colour darker(Colour colour, int percent) {
  // Rounds down: 200 darkened by 25 percent gives 200 * 75 / 100 = 150. `percent` has to be 0 to
  // 100, since a negative remainder would turn into a huge unsigned number.
  auto scale = [percent](unsigned c) { return c * static_cast<unsigned>(100 - percent) / 100; };
  return rgb(scale(red_of(colour)), scale(green_of(colour)), scale(blue_of(colour)));
}

Skin VisualManager::skin() const {
  platform::MutexLock lock(mutex);
  return current_skin;
}

void VisualManager::set_skin(Skin skin) {
  {
    platform::MutexLock lock(mutex);
    current_skin = skin;
  }
  // redraw_all takes the same mutex, so the block above releases it first.
  redraw_all();
}

// Does not count a redraw, unlike set_skin. select_look clears the colours through this before it
// sets the skin.
void VisualManager::set_custom_colours(std::optional<CustomColours> colours) {
  platform::MutexLock lock(mutex);
  custom = colours;
}

std::optional<CustomColours> VisualManager::custom_colours() const {
  platform::MutexLock lock(mutex);
  return custom;
}

Palette VisualManager::colours() const {
  platform::MutexLock lock(mutex);
  Palette palette = skin_palette(current_skin);
  // The look_colours getters take their own lock while this one is held. That order is fixed:
  // look_colours never calls back into this file.
  palette.accent = accent_scheme_colour(accent_scheme());
  if (std::optional<Colour> tint = look_tint()) {
    palette.frame = tinted(palette.frame, *tint);
    palette.face = tinted(palette.face, *tint);
  }
  if (custom) {
    // Replaces the tinted frame outright, so a custom frame colour is shown unmixed; the face
    // keeps its tint.
    palette.frame = custom->frame;
    palette.accent = custom->accent;
    palette.caption_text = custom->text;
    palette.status_text = custom->text;
    palette.highlighted_text = custom->highlighted_text;
  }
  return palette;
}

void VisualManager::redraw_all() {
  platform::MutexLock lock(mutex);
  ++redraws;
}

int VisualManager::redraw_count() const {
  platform::MutexLock lock(mutex);
  return redraws;
}

VisualManager& visual_manager() {
  // Created on the first call; the language makes that safe when several threads call at once.
  static VisualManager manager;
  return manager;
}

}  // namespace platform::ui

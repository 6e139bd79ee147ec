/*
 * Maps a look's command id to a skin and switches the visual manager to it, with the observer
 * called on both sides of the change.
 */
#include "platform/ui/paint/looks.h"

#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

LookObserver* g_observer = nullptr;
int g_look = kLookWhite;

}  // namespace

void set_look_observer(LookObserver* observer) {
  g_observer = observer;
}

LookObserver* look_observer() {
  return g_observer;
}

int current_look() {
  return g_look;
}

bool select_look(int look) {
  Skin skin;
  switch (look) {
    case kLookColorful:
      skin = Skin::kLightGrey;  // the nearest of the kit's skins
      break;
    case kLookDarkGray:
      skin = Skin::kDarkGrey;
      break;
    case kLookWhite:
      skin = Skin::kWhite;
      break;
    default:
      return false;
  }
  // Cleared before the first notice, so colours the observer sets there survive the change. During
  // that notice current_look() still returns the old look.
  visual_manager().set_custom_colours(std::nullopt);
  if (g_observer)
    g_observer->on_before_look_change(look);
  g_look = look;
  visual_manager().set_skin(skin);
  if (g_observer)
    g_observer->on_after_look_change(look);
  return true;
}

}  // namespace platform::ui

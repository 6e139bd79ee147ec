/*
 * Holds the tint and the accent scheme number for the whole process and does the colour arithmetic
 * for them. Setters and getters each take the one lock for a single value, so two getter calls may
 * see different moments.
 */
#include "platform/ui/paint/look_colours.h"
#include "platform/mutex.h"

#include <array>
#include <mutex>

namespace platform::ui {
namespace {

// The kit's accent schemes: blue, teal, green, olive, orange, red, purple, violet, the
// client's grey and black.
constexpr std::array<Colour, kAccentSchemeCount> kAccentSchemes = {
    rgb(43, 87, 154), rgb(0, 120, 130),  rgb(33, 115, 70), rgb(120, 120, 40), rgb(210, 71, 38),
    rgb(164, 38, 44), rgb(113, 53, 156), rgb(90, 70, 150), rgb(81, 81, 81),   rgb(32, 32, 32),
};

platform::Mutex g_look_colours_mutex;
std::optional<Colour> g_tint ATELION_GUARDED_BY(g_look_colours_mutex);
int g_scheme ATELION_GUARDED_BY(g_look_colours_mutex) = 0;

}  // namespace

void set_look_tint(std::optional<Colour> tint) {
  platform::MutexLock lock(g_look_colours_mutex);
  g_tint = tint;
}

std::optional<Colour> look_tint() {
  platform::MutexLock lock(g_look_colours_mutex);
  return g_tint;
}

bool set_accent_scheme(int scheme) {
  if (scheme < 0 || scheme >= kAccentSchemeCount)
    return false;
  platform::MutexLock lock(g_look_colours_mutex);
  g_scheme = scheme;
  return true;
}

int accent_scheme() {
  platform::MutexLock lock(g_look_colours_mutex);
  return g_scheme;
}

// Indexes without a check. A number from accent_scheme() is always in range, because
// set_accent_scheme refuses the rest.
Colour accent_scheme_colour(int scheme) {
  return kAccentSchemes[static_cast<size_t>(scheme)];
}

Colour tinted(Colour colour, Colour tint) {
  auto mix = [](unsigned base, unsigned over) {
    // Whole-number mix, rounded down: base 255 with tint 0 gives 255 * 80 / 100 = 204.
    return (base * (100 - kTintStrengthPercent) + over * kTintStrengthPercent) / 100;
  };
  return rgb(mix(red_of(colour), red_of(tint)), mix(green_of(colour), green_of(tint)),
             mix(blue_of(colour), blue_of(tint)));
}

}  // namespace platform::ui

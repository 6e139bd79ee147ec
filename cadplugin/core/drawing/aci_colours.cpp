/*
 * Looks the index up in the plot table and splits the packed value, red in bits 16-23, into
 * channels.
 */
#include "cadplugin/core/drawing/aci_colours.h"

#include <cstdint>

#include "platform/cad/plot/paint/aci_palette.h"

platform::ui::Colour AcedGetRGB(int colorIndex) {
  const std::uint32_t rgb = platform::cad::plot::aci_to_rgb(colorIndex);
  return platform::ui::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

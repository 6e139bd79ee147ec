// The colours of the 255-colour index as RGB, the way plots paint them.
// Thread: any.
#pragma once

#include <cstdint>

namespace platform::cad::plot {

// 0x00RRGGBB of colour `index` (1-255); black for anything else.
std::uint32_t aci_to_rgb(int index);

}  // namespace platform::cad::plot

// The DXF text of a new drawing; Database::create_default reads it.
#pragma once

#include <string_view>

namespace platform::cad {

std::string_view default_drawing_dxf();

}  // namespace platform::cad

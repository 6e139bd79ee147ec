// What the host's installation ships beside its program, as the CAD program's installer
// puts it there: the new-drawing template "Template/acad.dwt", which Documents.Add and NEW
// start from, and the shape fonts of "Fonts", which drawings' text styles name and the
// support-path search finds.
// Thread: any.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform::cad {

// The shape fonts the installation ships, by file name.
inline constexpr const char* kShippedShapeFonts[] = {
    "txt.shx",    "simplex.shx", "romans.shx", "romanc.shx", "complex.shx",
    "italic.shx", "monotxt.shx", "isocp.shx",  "gbenor.shx", "gbeitc.shx",
    "gbcbig.shx", "bigfont.shx", "hztxt.shx"};

// Writes the template (the host's new drawing, by its own DXF writer) and the fonts into
// `folder`, each only where it is missing, so that files a user changed stay as they are.
[[nodiscard]] Result<void> install_shipped_files(const std::filesystem::path& folder);

}  // namespace platform::cad

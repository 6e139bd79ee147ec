// The CAD program's version as its automation interface gives it ("19.1s (LMS Tech)"),
// turned into the two years the plug-in works with: the family year, which names the
// Kelvane build to load, and the release year, which names the printer configurations.
// Both look only at the first four characters; an unknown version gives 0.
// Thread: any.
#pragma once

#include <string_view>

int GetAcadFamilyYear(std::string_view version);
int GetAcadReleaseYear(std::string_view version);

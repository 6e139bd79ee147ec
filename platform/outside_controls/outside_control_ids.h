// The class identifiers under which the makers' outside controls are installed, as this
// build chooses them, and where the stand-ins of those controls (outside_controls.cpp)
// keep their journal and read what a test wants them to answer.
// Thread: any.
#pragma once

#include <filesystem>

#include "platform/com/guid.h"

namespace platform::outside_controls {

// The project-centre control, its utility control, the drawing viewer.
inline constexpr com::Guid kProjectCentreClsid{
    0x7C4E2A10, 0x0133, 0x4A01, {0x9B, 0x11, 0, 0, 0, 0, 0x01, 0x91}};
inline constexpr com::Guid kProjectUtilityClsid{
    0x7C4E2A10, 0x0133, 0x4A02, {0x9B, 0x11, 0, 0, 0, 0, 0x19, 0x11}};
inline constexpr com::Guid kDrawingViewerClsid{
    0x7C4E2A10, 0x0134, 0x4A03, {0x9B, 0x11, 0, 0, 0, 0, 0x01, 0x93}};
// The main window's hidden drawing tools (thumbnails of drawings).
inline constexpr com::Guid kDrawingToolsClsid{
    0x7C4E2A10, 0x0104, 0x4A04, {0x9B, 0x11, 0, 0, 0, 0, 0x19, 0x11}};

// <machine root>/outside_controls/journal.txt: one line per call, in order:
// "<control>|<dispatch id>|<argument>|...", each argument "i:<number>" or "s:<text>"; a
// property put is "<control>|put <dispatch id>|<value>".
std::filesystem::path journal_path();
// <machine root>/outside_controls/answers.ini: what the stand-ins answer ([ProjectCentre]
// StartResult and ErrorText; [Viewer] FetchResult).
std::filesystem::path answers_path();

}  // namespace platform::outside_controls

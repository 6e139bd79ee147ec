// Finding a running AutoCAD that has the client's plug-in loaded, by the titles of the
// plug-in's windows.
//
// Thread: any (the main thread for the frame's commands, the browser's renderer thread
// for the page's functions). The palette found last is kept in one module-level handle;
// searches are short and not made from two threads at once.
#pragma once

#include <string>

#include "platform/win/types.h"

// The plug-in's palette set: a top-level window whose title contains this text.
inline constexpr const char* kCadMainWindowTitlePart = "ATELION-STANDARD";
// The palette that receives command records: a descendant titled exactly this.
inline constexpr const char* kCadCommandWindowTitle = "(RIROVOZOZU)";
// Titles are read into a buffer of this many characters, terminator included.
inline constexpr int kWindowTitleBufferChars = 256;

// The first top-level window, in Z order, whose title contains "ATELION-STANDARD"
// (case-sensitive); kNoWindow when none.
platform::win::Hwnd FindCadMainWindow();
// Searches below hParent depth-first for the window titled exactly "(RIROVOZOZU)" and
// keeps it in the module-level handle. Always answers 1.
int FindCadCommandWindow(platform::win::Hwnd hParent);
// The palette of the first AutoCAD with the plug-in, or kNoWindow.
platform::win::Hwnd GetCadCommandWindow();
// As GetCadCommandWindow; when a palette is found, AutoCAD's main window (the owner of
// the palette set) is restored when minimised and made the foreground window, or,
// without an owner, the palette itself is brought forward. kNoWindow when nothing is
// found (then nothing is activated).
platform::win::Hwnd ActivateCadCommandWindow();

// A window's title as a 256-character buffer holds it: its first 255 UTF-16 units.
std::string GetWindowTitle(platform::win::Hwnd hwnd);

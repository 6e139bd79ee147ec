// The plug-in's pop-up menu "Atelion(&A)" on the host's menu bar. Its items are macros
// typed into the command line, so the menu may outlive the module; a second start-up
// finds it in place and adds nothing.
// Thread: the host's UI thread.
#pragma once

#include "platform/cad/host/host_api.h"

inline constexpr const char* kPlatformMenuName = "Atelion(&A)";

// Adds the menu when the application has a menu group "Acad" (any letter case) and the
// first group has no pop-up of that name yet.
void AddPlatformMenu(platform::cad::Host& host);

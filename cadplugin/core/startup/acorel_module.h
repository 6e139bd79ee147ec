// The plug-in's start-up and unload. The state they make and end is base/module_state.h's.
//
// Start-up (InitPlugin), in this order: the editor reactor's class and the reactor, the
// command table, the kit's fonts and workspace, "ClientUser.ini", the project
// information, Kelvane, the menu, the palette set (in a COM apartment of the module's, for
// its browser control). Unload takes away the tool windows, runs the kit's clean-up (the
// fonts as they were, the workspace and managers the module made), the reactor and its
// class, the command group, the palette set with its control and the apartment, so the
// host finds nothing of the module left behind; the menu stays (it holds macros, no code), and a
// second start-up adds no second copy of it.
// Thread: the host's UI thread.
#pragma once

#include "platform/cad/host/host_api.h"

// The entry point's two jobs; InitPlugin of a module already started does nothing.
void InitPlugin(platform::cad::Host& host);
void UnloadPlugin();

// Loads "Corvix<family year>-x64.arx" from the plug-in's folder; false when it could not
// be loaded (the host has said so on the command line).
bool LoadCompareModule(platform::cad::Host& host);

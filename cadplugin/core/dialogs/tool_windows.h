// Where the plug-in's tool windows are placed, and the resource bracket of the commands
// that show the plug-in's dialogs.
// Thread: the host's UI thread.
#pragma once

#include "platform/cad/host/host_api.h"
#include "platform/win/types.h"

// A tool window of `window`'s size centred on `frame`, 20 pixels up and left of the
// middle (integer division, screen coordinates).
platform::win::Rect PlaceToolWindow(const platform::win::Rect& frame,
                                    const platform::win::Rect& window);

// Pushes the plug-in's resource handle for a command and pops it when the command
// leaves, also by an exception (PopModuleResource).
class CModuleResourceBracket {
 public:
  explicit CModuleResourceBracket(platform::cad::Host& host);
  ~CModuleResourceBracket();
  CModuleResourceBracket(const CModuleResourceBracket&) = delete;
  CModuleResourceBracket& operator=(const CModuleResourceBracket&) = delete;

 private:
  platform::cad::Host& m_host;
};

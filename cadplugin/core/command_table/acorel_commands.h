// The command table of group "Acorel": 22 rows in the order they are registered, global
// and local name the same. A row whose handler has not been built yet has none and is
// not registered, so the host answers it as an unknown command.
// Thread: the host's UI thread.
#pragma once

#include <span>
#include <string_view>

#include "platform/cad/host/host_api.h"

struct CAcorelCommand {
  const char* name;
  int flags;          // kCmdModal or kCmdTransparent
  void (*handler)();  // null while the command is not built
};

std::span<const CAcorelCommand> AcorelCommandTable();

// Gives a row whose code lives outside the core (the commands, the batch tools) its
// handler; the module sets these before start-up registers the table. False for a name
// the table does not hold.
bool SetAcorelCommandHandler(std::string_view name, void (*handler)());

// Registers the rows with a handler, in table order; a refused row is told on the
// command line.
void RegisterAcorelCommands(platform::cad::Host& host);

// The handlers.
void CmdCADOpenDwgFile();
void CmdCADShowDC();
void CmdCADShowHelp();

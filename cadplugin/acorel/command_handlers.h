// The handlers of the command-table rows whose code lives outside the core: the commands
// library and the batch tools. The module's entry sets them before start-up.
#pragma once

void InstallAcorelCommandHandlers();

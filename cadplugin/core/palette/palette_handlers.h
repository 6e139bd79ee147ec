// Deferred work of the palette whose code lives outside the core: the module's entry
// sets the handler before start-up. Without one the record is kept and nothing runs.
// Thread: the host's UI thread.
#pragma once

class CAcorelModule;

using CPaletteWorkHandler = void (*)(CAcorelModule& module);

// Record 45: the title-block update.
void SetTitleBlockUpdateHandler(CPaletteWorkHandler handler);
void RunTitleBlockUpdate(CAcorelModule& module);

// The question a CAD hand-off asks when its program is not running: AutoCAD with the
// plug-in's palette, or Revit with the add-in; Yes starts the program, and the request
// itself is not carried out either way.
// Thread: the engine's renderer thread (the handlers').
#pragma once

#include <string>

class CAtelionApp;

namespace fileext {

// True when AutoCAD's palette is found; else the AutoCAD question and false.
bool AutoCadRunsOrAsk(const CAtelionApp& app);
// The program of the file's type: AutoCAD for drawings, Revit for Revit files (the
// question of each and false when it is missing); true for every other type.
bool ProgramOfFileRunsOrAsk(const CAtelionApp& app, const std::string& fileName);

}  // namespace fileext

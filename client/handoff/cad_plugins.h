// The driver of the AutoCAD plug-in registration: the main frame registers the
// plug-ins with every installed AutoCAD after login and removes them at the end of
// the Windows session and when its window is destroyed; the options command and the
// page's font and plot-style downloads add folders to every AutoCAD profile.
//
// Thread: the main thread; AddAcadProfilePath also the browser's renderer thread.
// Failures of the registry are not reported.
#pragma once

#include <string>

void RegisterCadPlugins();
void UnregisterCadPlugins();
// Puts `strFolder` in front of the path list `strValueName` ("ACAD",
// "PrinterStyleSheetDir") of every profile of every installation.
void AddAcadProfilePath(const std::string& strFolder, const std::string& strValueName);

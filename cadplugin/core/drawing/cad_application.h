// The plug-in's everyday calls on the running CAD program through its automation
// interface: open documents, the active drawing, the version, typed commands. An
// automation error gives the failure result the function names; nothing is shown.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/cad/host/host_api.h"

// 1 when at least one document is open, else 0.
int AcadHasOpenDocument(platform::cad::Host& host);
// Without an open document: a new one from "acad.dwt", activated, INSUNITS 4
// (millimetres). 1, or 0 on an automation error.
int EnsureDocument(platform::cad::Host& host);
// EnsureDocument for a caller that goes on only with a document: when none can be made,
// the command line says why, and the answer is false.
bool EnsureDocumentOrSay(platform::cad::Host& host);
// The active drawing's full path, file name or folder; "" when there is none.
std::string GetActiveDwgPath(platform::cad::Host& host);
std::string GetActiveDwgName(platform::cad::Host& host);
std::string GetActiveDwgFolder(platform::cad::Host& host);
// The application's Version turned into years (see cad_versions.h); 0 on an error.
int GetAcadFamilyYear(platform::cad::Host& host);
int GetAcadReleaseYear(platform::cad::Host& host);
bool IsSdiMode(platform::cad::Host& host);
// Gives the keyboard focus to the current drawing's view, where typed keys and picks go;
// with no drawing open, to the main frame.
void FocusDrawingView(platform::cad::Host& host);
void FocusMainFrame(platform::cad::Host& host);
// Makes sure a document exists, gives its view the keyboard focus, then types `command`
// into it; false, with nothing typed, when no document can be made (EnsureDocumentOrSay).
bool SendCadCommand(platform::cad::Host& host, std::string_view command);
// Types `command` into the current document.
void ExecuteCadCommand(platform::cad::Host& host, std::string_view command);

// The commands that bring the platform's standards into a drawing: title frames inserted
// one after another (CADInsertTK) with their project fields filled, and the standard
// layers of the drawing's specialty (CADInitLayer); and the about box (CADShowAbout).
// Thread: the host's UI thread, inside the command.
#pragma once

#include <string>
#include <string_view>

#include "platform/cad/db/database.h"

class CAcorelModule;
struct CProjectInfo;

void CmdCADInsertTK();
void CmdCADInitLayer();
void CmdCADShowAbout();

void InsertTitleFrames(CAcorelModule& module);
void InitLayers(CAcorelModule& module);
void ShowAbout(CAcorelModule& module);

// Fills the project attributes of one inserted frame (a reference whose block name holds
// T0_BlockName); names and units longer than LBCrNameNum characters go on in the second
// field.
void FillTitleFrameFields(platform::cad::Database& db, platform::cad::ObjectId frame,
                          const CProjectInfo& info);

// The first `count` characters of UTF-8 text, and what follows them.
std::string FirstChars(std::string_view text, int count);
std::string CharsAfter(std::string_view text, int count);

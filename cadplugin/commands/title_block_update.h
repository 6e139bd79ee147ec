// The title-block update the client asks for with record 45 after a project change: the
// drawings listed in "TmpCmdData.ini" are opened one by one, the project name, code and
// construction unit the user confirmed are written into their title frames, and each is
// saved and closed. A drawing the user has open already is updated and left open and
// modified, unsaved: its own edits are the user's to save. Notice 45 tells the client
// when at least one drawing was saved.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/db/database.h"

class CAcorelModule;
struct CProjectInfo;

struct CTitleBlockValues {
  std::string name, code, unit;  // a name or unit may hold two lines (CR LF)
  bool writeName = false, writeCode = false, writeUnit = false;
};

// The work of record 45: the list, the dialog, the update.
void UpdateTitleBlocks(CAcorelModule& module);
// Opens, updates, saves and closes each drawing (the user's open ones are updated only);
// a drawing counts only when it was saved (a copy that cannot be written is told and not
// counted).
void UpdateTitleBlocksOfFiles(CAcorelModule& module, const std::vector<std::string>& paths,
                              const CTitleBlockValues& values);
// Rewrites the attributes of the title frames (block name containing T0_BlockName) in `db`.
void UpdateTitleBlocksInDrawing(platform::cad::Database& db, const CProjectInfo& labels,
                                const CTitleBlockValues& values);

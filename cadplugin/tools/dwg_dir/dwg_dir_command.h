// The directory command AcorelCrDwgDir: asks for its two-part argument ("a|b", handed on
// with the saved drawing; refused with a control character, which would reach the command
// line that hands it on), reads the directory settings and opens a new directory window
// in the module's tool-window slot.
// Thread: the host's UI thread.
#pragma once

void CmdAcorelCrDwgDir();

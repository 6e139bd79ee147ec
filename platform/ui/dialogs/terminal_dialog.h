// A modal dialog answered by the person at the terminal (the TerminalUser's dialogs). Its
// caption and the controls a person sees are listed there, and each line typed acts on
// it as that person's keys and mouse would:
//   (empty)    Enter: the default button
//   cancel     Escape: Cancel
//   ID         clicks the button, check box or radio button ID
//   ID TEXT    types TEXT over the edit ID; 0 or 1 unticks or ticks the check box ID;
//              chooses an item of the list ID by its number (from 1) or its text
//   ?          lists the dialog again
// The rules' own actions are taken as well: "text ID TEXT", "check ID 0|1", "click ID".
// The terminal is looked at on a timer of the dialog's thread, so the dialog's loop goes
// on serving that thread meanwhile; a dialog shown from inside another one is answered
// first. The end of input cancels the dialog.
// Thread: the dialog's.
#pragma once

namespace platform::ui {

class Dialog;
class TerminalUser;

// Lists `dialog` on the terminal and answers it from there until it is gone.
void answer_at_terminal(Dialog& dialog, TerminalUser& terminal);

}  // namespace platform::ui

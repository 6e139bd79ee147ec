// Outside text (a record's path, a command's typed argument) on its way into a command
// line. A control character there is typed as a key: ^C ends the command and what follows
// runs as a command of its own, a CR or LF ends the line. Such a text is refused whole,
// never cut or cleaned, and the refusal shows it with those characters made visible.
// Thread: any.
#pragma once

#include <string>
#include <string_view>

// True when the text holds a character below 0x20 or DEL (0x7F).
bool HasControlCharacter(std::string_view text);
// The text with each control character written as "\xNN", for a message about it.
std::string ShowControlCharacters(std::string_view text);
// The command-line line that refuses `text` for `what` (a use such as "比较").
std::string ControlCharacterRefusal(std::string_view what, std::string_view text);

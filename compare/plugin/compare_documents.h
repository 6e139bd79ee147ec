// The compared drawings in the editor: whether one is open, opening one, sending a command
// string into one, its database and the names of the open documents.
//
// A drawing is named by its full path; two paths name the same drawing when they are equal
// after both are put in upper case (no other normalisation: a drawing opened under another
// form of its path counts as another drawing). Strings go to a document without activating
// it, wrapped up and not echoed; they run after the sending command has returned.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

namespace platform::cad {
class Database;
class Host;
}  // namespace platform::cad

bool EqualNoCase(const std::string& a, const std::string& b);

// True when an open document has the full path `path` (through the automation interface;
// an automation error answers false).
bool IsDrawingOpen(platform::cad::Host& host, const std::string& path);

// Through the automation interface: activates the open document of `path`, or opens it
// (for writing; the host's Open activates what it opens, and `activate` activates it
// again). An automation error is shown in a message box with its description; false then.
bool OpenCompareDrawing(platform::cad::Host& host, const std::string& path, bool activate);

// Queues `command` into the document of `path`, or into the current one when `path` is
// empty; false when there is no such document.
bool SendCommandToDrawing(platform::cad::Host& host, const std::string& command,
                          const std::string& path);

// The database of the first open document of `path`; null when none.
platform::cad::Database* FindOpenDrawingDatabase(platform::cad::Host& host,
                                                 const std::string& path);

// Empties `names`, then appends the full path of every open document in the editor's order.
void GetOpenDocumentNames(platform::cad::Host& host, std::vector<std::string>& names);

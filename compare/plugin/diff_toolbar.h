// The toolbar "比图工具" of the compare commands, added to the host's menu group "Acad"
// once (it stays from one load to the next), and the two file-name helpers the dialogs
// use.
// Thread: the host's UI thread.
#pragma once

#include <string>

namespace platform::cad {
class Host;
}

inline constexpr const char* kDiffToolbarName = "比图工具";

// True when the path names an existing file system entry, a file or a folder.
bool FileExists(const std::string& path);
// The text after the path's last ".", in lower case; empty when there is none.
std::string GetFileExtension(const std::string& path);

// Adds the toolbar with its five buttons (a button's bitmaps only when its file lies in
// "res" of `moduleFolder`) docked at the top; nothing when the group "Acad" is missing or
// the toolbar exists. A failing automation call ends the building and is reported on the
// command line; what was made stays.
void CreateDiffToolbar(platform::cad::Host& host, const std::string& moduleFolder);

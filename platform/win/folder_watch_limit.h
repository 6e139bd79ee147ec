// How many folders a watched tree may hold: the user's inotify watches, one a folder, or
// a cap a test sets. Part of the folder-change kit (folder_watch.h); the tree that takes
// the watches (folder_tree.cpp) defines it.
// Thread: any.
#pragma once

#include <cstdint>

namespace platform::win {

// The user's number of inotify watches (the least of fs.inotify.max_user_watches and the
// user namespace's max_inotify_watches), or the test cap; 0 when it cannot be read.
std::uint64_t folder_watch_limit();

// For tests only: every watched tree takes at most `watches` watches, as if the user's
// limit were reached after them; a negative value lifts the cap.
void set_folder_watch_cap_for_testing(int watches);

}  // namespace platform::win

// Where the Windows machine and the desktop lie on this system.
//
// All programs of one user share two folders: the machine root (ATELION_ROOT), which
// holds what stands for the Windows machine (registry hives, user profiles, drive
// letters, program folders), and the desktop (ATELION_DESKTOP), which holds the window
// table and the sockets of the UI threads. Tests give each run its own pair.
// Every function reads the environment at each call, so a test may change it. The special
// folders below (profile, application data, temp, program folders) exist once asked for,
// as Windows always has them; the Atelion folder and drive roots are not made.
// Thread: any.
#pragma once

#include <filesystem>
#include <string>

namespace platform::fs {

// ATELION_ROOT, else $XDG_DATA_HOME/atelion/machine (~/.local/share/atelion/machine).
std::filesystem::path machine_root();

// ATELION_DESKTOP, else $XDG_RUNTIME_DIR/atelion-desktop (/tmp/atelion-desktop-<uid>).
std::filesystem::path desktop_folder();

// The Windows user name of this process: ATELION_USER, else the login name.
std::string user_name();

// <root>/c: the folder a drive letter stands for (case does not matter).
std::filesystem::path drive_folder(char letter);

// <root>/c/Users/<user>: the user's profile folder.
std::filesystem::path user_profile_folder();

// <profile>/AppData/Roaming: CSIDL_APPDATA.
std::filesystem::path app_data_folder();

// <app data>/Atelion: the folder of the client's settings and the hand-off INI files.
std::filesystem::path atelion_folder();

// <root>/c/ProgramData: the all-users application-data folder (CSIDL_COMMON_APPDATA).
std::filesystem::path common_app_data_folder();

// <profile>/AppData/Local/Temp: the user's temp folder (GetTempPath).
std::filesystem::path temp_folder();

// <root>/c/Program Files (64-bit programs) and <root>/c/Program Files (x86).
std::filesystem::path program_files_folder();
std::filesystem::path program_files_x86_folder();

// Maps a Windows path ("C:\PDFPrinter\Doro.ini") under the machine root; a rooted
// path without a drive ("\Temp") lies on drive C; a relative one has its
// back-slashes turned into separators and is otherwise kept as it is.
std::filesystem::path from_windows_path(const std::string& windows_path);

// Creates `folder` and its parents when missing; true when it exists afterwards.
bool ensure_folder(const std::filesystem::path& folder);

}  // namespace platform::fs

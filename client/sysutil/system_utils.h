// Free functions of the desktop client that its parts share: texts and encodings,
// folders and files, the process's account, the Internet connection and the PDF
// reader's registry entries. Texts are UTF-8; paths are native; none shows anything
// and each reports failure by its result.
// Thread: any (no shared state).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding/text_encoding.h"
#include "platform/win/types.h"

using COLORREF = std::uint32_t;
// A Windows file time: 100-nanosecond ticks since 1601-01-01 UTC.
using FILETIME = std::uint64_t;

// The characters no file name may hold (the separator of names among them).
inline constexpr const char* kInvalidNameChars = "/\"?*<>";
// EncodeBase64Text refuses an encoded form of this many characters or more (the
// 260-character buffers the client reads such values with).
inline constexpr std::size_t kBase64TextLimitChars = 260;
// The copy suffix of MakeCopyFileName.
inline constexpr const char* kCopySuffix = " - 副本";

// --- Texts and encodings ---
// Clears `parts`, adds every non-empty part of `text` between separators; the count.
int SplitText(const std::string& text, const std::string& separator,
              std::vector<std::string>& parts);
// Decodes "%uXXXX" escapes in place; other characters (and "%XX") stay as they are.
void UnescapeText(std::string& text);
// The text through the ANSI code page, percent-encoded (letters and digits kept,
// blanks as "+").
std::string EncodeUrlText(const std::string& text);
// Replaces the text by the base64 of its ANSI bytes; false (text unchanged) when the
// encoded form would reach kBase64TextLimitChars.
bool EncodeBase64Text(std::string& text);
// DecodeBase64Text: common/encoding/text_encoding.h.
// "RRGGBB" to a colour red + green * 256 + blue * 65536.
void HexTextToColor(const std::string& text, COLORREF& colour);

// --- Files and folders ---
// True when `folder` is an existing folder.
bool FolderExists(const std::string& folder);
// Makes the folder and its parents, each part cleaned of kInvalidNameChars; the cleaned
// path is written back. False with "%s所在磁盘不存在！" in `message` when the drive of
// the path is missing; false when the folder still does not exist afterwards.
bool EnsureFolderExists(std::string& folder, std::string& message);
// The text without the characters of kInvalidNameChars.
std::string StripInvalidNameChars(const std::string& text);
// Removes the folder with everything in it; what cannot be deleted stays (a symbolic
// link is removed, never followed). True when the folder itself is gone.
bool DeleteFolderRecursive(const std::string& folder);
// folder + name, or "<stem> - 副本<ext>" (repeated) until no file has that path.
std::string MakeCopyFileName(const std::string& folder, const std::string& name);
// The low 32 bits of the file's size; 0 when it has no status.
std::uint32_t GetLocalFileSize(const std::string& path);
// The last-write time as local "%Y-%m-%d %H:%M:%S"; the current time when the file
// has no status.
std::string GetFileModifyTime(const std::string& path);
// A local time "Y-M-D h:m:s" (or "Y/M/D h:m:s") as a UTC file time; false when the
// text is no valid time.
bool ParseTimeTextToFileTime(const std::string& text, FILETIME& fileTime);
// Sets the file's access and write times (Linux keeps no settable creation time);
// false for a read-only or missing file or a text that is no time.
bool SetFileTimeFromText(const std::string& path, const std::string& text);
// "%d.%d.%d.%d" of a file's version. Linux files carry no version resource: the
// client's own program file has the version set when it was built, every other file
// none ("").
std::string GetFileVersionText(const std::string& path);
// The version of this build of the client ("1.2.3.4").
std::string GetClientBuildVersion();
// 2004, 2007 or 2010 from a drawing's version mark (AC1018, AC1021, AC1024), from the
// binary header or from a DXF's $ACADVER; 2000 for any other mark or an unreadable file.
int GetDwgVersionYear(const std::string& path);
// The running program file.
std::string GetExeFilePath();

// --- Shell ---
// The size of the thumbnails sent with uploaded files.
inline constexpr int kUploadThumbnailWidth = 160;
inline constexpr int kUploadThumbnailHeight = 90;
// The shell's thumbnail of a file fitted into width by height pixels, as PNG bytes in
// `png`: 0 (S_OK), or the shell's negative result code. Only PNG and JPEG pictures have
// thumbnails here.
int ExtractShellThumbnail(const std::string& path, std::string& png, int width, int height);
// The PNG bytes of the upload thumbnail; false when the file has none. (The Windows
// client went through a temporary "DCM" file to get the bytes; they come directly here.)
bool GetShellThumbnailData(const std::string& path, std::string& bytes);
// Puts the files on the desktop's clipboard (platform::win's, shared by the desktop's
// processes) as a CF_HDROP list of wide paths with the "Preferred DropEffect" copy; the
// paths are native. False when the clipboard cannot be opened or written.
bool SetClipboardFiles(const std::vector<std::string>& paths);

// --- Windows ---
// The title of the add-in's window inside Revit, which receives the client's command
// records.
inline constexpr const char* kRevitAddinWindowTitle = "(ZUVAVAVUVA)";
// What marks a top-level window as Revit's (case-sensitive part of its title).
inline constexpr const char* kRevitTitleMark = "Revit";
// The first direct child of `parent` titled exactly kRevitAddinWindowTitle; kNoWindow
// when none.
platform::win::Hwnd FindAddinChildWindow(platform::win::Hwnd parent);
// Goes through the desktop's top-level windows (platform::win, every process of the
// desktop), topmost first; each whose title contains kRevitTitleMark is remembered as
// the Revit window and searched for the add-in child, which is returned (kNoWindow when
// none). Thread: the UI thread (the remembered window is shared).
platform::win::Hwnd FindRevitAddinWindow();
// Forgets the remembered window, searches as FindRevitAddinWindow and, when the add-in
// child was found, restores its Revit window when minimised and brings it to the front.
platform::win::Hwnd FindRevitMainWindow();

// --- Registry, Internet, account ---
// The PDF reader from HKCR "AcroExch.Document\Shell\Open\Command"; "" when none.
std::string GetAcrobatReaderPath();
// The reader's annotation author under HKCU; false when no reader key exists.
bool SetAcrobatAnnotAuthor(const std::string& userName);
// The client's own requests always go direct (platform::net never uses a proxy), so
// nothing is left to do: the user's system-wide connection settings are not touched.
void ForceDirectInternetConnection();
// "domain\user" of this process: a local account's domain is the machine's host name.
std::string GetProcessUserName();
// The account name of a process's user and its domain (the host name); "" for both
// when the process is unknown or a name is too long.
std::string LookupProcessAccount(platform::win::ProcessId process, std::string& domain);

// What the FileClient handlers share: reading their JSON arguments by the system's
// conventions, boxes owned by the main window, the local copy's up-to-date test and its
// key in the monitored-file list.
// Thread: the engine's renderer thread (the handlers').
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/web/value.h"

class CAtelionApp;
class OSSFileInfo;

namespace fileext {

// A server or client argument: null replaced; false when it then holds no value
// (empty or `""`), else `value` holds its reading.
bool ReadServerArgument(const platform::web::Value& argument, Json::Value& value);
// A record argument (FileInfo, DirInfo): null replaced; false when it holds no value
// (empty or `{}`); else prepared by FixJsonArgumentText and read.
bool ReadRecordArgument(const platform::web::Value& argument, Json::Value& value);

// FillFileInfo of one element of a page's file list once its names can make a local
// path (LocalPathNamesHold); a name that cannot gets the argument box with `name`.
// False when either fails.
bool FillPageFile(const std::string& name, const std::vector<platform::web::Value>& arguments,
                  const Json::Value& clientParam, const Json::Value& serverInfo,
                  const Json::Value& element, OSSFileInfo& record);

// The local folder of a page's call (CAtelionApp::GetLocalFolderPath of ServerInfo's
// FileBucketCHName and the record's DisplayPath): "" after the argument box with `name`
// when either holds a name no folder could take (one that could lead out of the work
// folder), and "" after the work-folder question when there is none.
std::string PageFolderOrBox(CAtelionApp& app, const char* name,
                            const std::vector<platform::web::Value>& arguments,
                            const Json::Value& serverInfo, const Json::Value& record);
// The same for a bucket name and a display path the call read elsewhere.
std::string PageFolderOrBox(CAtelionApp& app, const char* name,
                            const std::vector<platform::web::Value>& arguments,
                            const std::string& bucket, const std::string& displayPath);
// Whether the copy is a symbolic link; kLinkedCopyFormat with the path in a box then. What
// a link leads to may lie outside the work folder: no call of the page changes it.
bool IsLinkWithBox(const CAtelionApp& app, const std::string& path);

// An OK box (or `type`) owned by the main window, captioned with the application's name.
int ShowFileBox(const CAtelionApp& app, const std::string& text, unsigned type = 0);
// The folder made with EnsureFolderExists; false after its message in a box.
bool EnsureFolderOrBox(const CAtelionApp& app, std::string& folder);
// `folder` + separator + `name`.
std::string JoinPath(const std::string& folder, const std::string& name);
// The key of a local path in the monitored-file list: the path without the work folder
// and the separator after it.
std::string RelativePathOf(const CAtelionApp& app, const std::string& localPath);
// Whether the monitored entry of the key is flagged modified (changes not synchronised
// yet).
bool IsFlaggedModified(CAtelionApp& app, const std::string& key);
// The download rule: no local copy; the server's time later than the copy's; or the
// user is not the owner and the times differ (texts "Y-m-d H:M:S").
bool NeedsDownload(const CAtelionApp& app, const std::string& localPath,
                   const std::string& serverTime, const std::string& ownerUserId);
bool FileExists(const std::string& path);
// Clears the read-only attribute when it is set (a copy about to be replaced or edited).
void MakeWritable(const std::string& path);
// Sets or clears the copy's read-only attribute; kSetAttributeFailedFormat with the path
// in a box when the attribute stays as it was.
void SetReadOnlyOrBox(const CAtelionApp& app, const std::string& path, bool readOnly);
// A hand-off file's failed write in a box (its message names the file); nothing after a
// write that worked.
void ShowWriteFailure(const CAtelionApp& app, const platform::Result<void>& written);
// Whether the copy is in use; shows kFileInUseFormat with the name then.
bool IsInUseWithBox(const CAtelionApp& app, const std::string& path, const std::string& name);

}  // namespace fileext

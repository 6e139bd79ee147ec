// Reading the page's arguments of the FileClient functions: the JSON texts (server,
// client, file and folder records, file lists), the names they bring for local paths
// (`PageFileNamesHold`), and the server descriptor with its base64 texts. Every text comes from a
// page: nothing here throws or trusts a length, and a text that does not parse reads as empty
// values. Thread: any (no state).
#pragma once

#include <json/json.h>

#include <string>
#include <string_view>

#include "client/transfer/file_server_info.h"
#include "client/transfer/oss_file_info.h"
#include "client/transfer/server_descriptor.h"
#include "platform/web/value.h"

namespace fileext {

// The JSON literal null outside strings becomes `""` (an empty text); "null" inside a
// text ("annulled.dwg") stays as it is.
std::string ReplaceJsonNulls(std::string_view text);
// ReplaceJsonNulls, then every U+2022 (bullet) becomes "." everywhere, inside texts too.
void FixJsonArgumentText(std::string& text);

// A server or client argument holds no value: empty or `""`.
bool IsMissingServerText(const std::string& text);
// A record argument holds no value: empty or `{}`.
bool IsMissingObjectText(const std::string& text);

// The text as a JSON object; a text that does not parse, or is no object, gives null
// (its members read as "" and 0).
Json::Value ParseArgumentObject(const std::string& text);
// True when the text parses as a JSON array with at least one element; `array` then
// holds it, else it is null.
bool ParseNonEmptyArray(const std::string& text, Json::Value& array);
// The text as a JSON array; anything else gives an empty array.
Json::Value ParseArgumentArray(const std::string& text);

// An integer argument as the engine reads it: a whole number as itself, a real truncated
// toward zero (0 outside the 32-bit range), true as 1; 0 for anything else.
int IntArgument(const platform::web::Value& value);
// A boolean argument: a boolean as itself, a number as its being nonzero; false otherwise.
bool BoolArgument(const platform::web::Value& value);

// Whether a page's names can make a local path (LocalName): the storage area's display
// name (may be empty) and the file name are names Windows could hold, and the display
// path, one leading "/" aside, is a folder of such names.
bool LocalPathNamesHold(std::string_view bucketName, std::string_view displayPath,
                        std::string_view fileName);
// The same for a folder: the display name and the display path alone.
bool LocalFolderNamesHold(std::string_view bucketName, std::string_view displayPath);

// The file server of a call, from ServerInfo: decoded for the transfers, and as the page
// sent it for the records.
struct FileServer {
  FileServerInfo info;
  ServerDescriptor sent;
};
FileServer ReadFileServer(const Json::Value& serverInfo);
// A monitored record's file server: the texts decoded, the bucket, transfer type, port
// and id.
void SetRecordServer(const FileServer& server, OSSFileInfo& record);

// One file record of the page.
struct PageFile {
  std::string strDisplayPath;
  int nId = 0;
  int nDirId = 0;
  int nPMId = 0;
  int nSpecialId = 0;
  int nNewVer = 0;
  std::string strSpecialName;
  std::string strFTPPath;
  std::string strOwnerUserId;
  std::string strFileName;
  std::string strServerTime;  // LastEditTime as "Y-m-d H:M:S"
};
PageFile ReadPageFile(const Json::Value& fileInfo);

}  // namespace fileext
